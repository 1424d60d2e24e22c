// Files are written whole or not at all: a write that fails half-way (a
// writer's refusal, a short write) leaves the old file as it was and nothing
// beside it; errors carry the system's reason; links stay links.
#include <kellib/io/AtomicFile.h>
#include <kellib/io/Files.h>
#include <kellib/io/Wkt.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace KelLib::Io;
namespace fs = std::filesystem;

namespace {

// A folder of its own per case, so that a leftover temporary file shows.
fs::path Folder(const std::string& name) {
  const fs::path dir = IoTest::Scratch("atomic") / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Drawing Sample() {
  Drawing d;
  for (const char* wkt : {"LINESTRING (512345.678 5432109.876, 512400 5432150)",
                          "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "CIRCULARSTRING (0 0, 1 1, 2 0)"})
    d.shapes.push_back(ReadWkt(wkt));
  return d;
}

const std::string OldBytes = "the old file, which must survive\n";

TEST(AtomicFile, ShortWriteLeavesTheOldFileAndNoTemporary) {
  // Every format that goes through the byte path; 0 fails the first write
  // call, 5 fails part-way through it.
  for (const char* ext : {"wkt", "wkb", "geojson", "xml", "svg"}) {
    for (std::size_t after : {std::size_t(0), std::size_t(5)}) {
      SCOPED_TRACE(std::string(ext) + " after " + std::to_string(after));
      const fs::path dir = Folder(std::string("short_") + ext + std::to_string(after));
      const fs::path target = dir / (std::string("out.") + ext);
      IoTest::WriteFile(target, OldBytes);
      {
        AtomicFile::ShortWriteGuard guard(after);
        try {
          WritePath(Sample(), target.string());
          ADD_FAILURE() << "the short write went unnoticed";
        } catch (const FormatError& e) {
          const std::string what = e.what();
          EXPECT_NE(what.find(target.string()), std::string::npos) << what;
          EXPECT_NE(what.find("No space left on device"), std::string::npos) << what;
        }
      }
      EXPECT_EQ(IoTest::ReadFile(target), OldBytes);
      EXPECT_EQ(Listing(dir), std::vector<std::string>{target.filename().string()});
      // Disarmed: the same write now goes through.
      WritePath(Sample(), target.string());
      EXPECT_NE(IoTest::ReadFile(target), OldBytes);
    }
  }
}

TEST(AtomicFile, WriterRefusalHalfWayLeavesTheOldFile) {
  // The DXF writer has written the first chains when it meets a layer name
  // with a control character, which it refuses.
  const fs::path dir = Folder("refusal");
  const fs::path target = dir / "site.dxf";
  IoTest::WriteFile(target, OldBytes);
  Drawing d = Sample();
  Shape bad = ReadWkt("LINESTRING (0 0, 1 1)");
  bad.layer = "kerb\nline";
  d.shapes.push_back(bad);
  try {
    WritePath(d, target.string());
    ADD_FAILURE() << "the DXF writer took a layer name with a line break";
  } catch (const FormatError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.find(".tmp"), std::string::npos) << "the message names the temporary file: " << what;
  }
  EXPECT_EQ(IoTest::ReadFile(target), OldBytes);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"site.dxf"});
}

TEST(AtomicFile, ErrorsGiveTheSystemsReason) {
  const fs::path dir = Folder("reasons");
  fs::create_directories(dir / "folder.wkt");
  const struct {
    fs::path target;
    const char* reason;
  } cases[] = {
      {dir / "no such folder" / "out.wkt", "No such file or directory"},
      {dir / "folder.wkt", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    try {
      WritePath(Sample(), c.target.string());
      ADD_FAILURE() << "written";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // A folder without write permission (the superuser may write anywhere).
  if (geteuid() != 0) {
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    IoTest::WriteFile(locked / "out.wkt", OldBytes);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    try {
      WritePath(Sample(), (locked / "out.wkt").string());
      ADD_FAILURE() << "written into a read-only folder";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(IoTest::ReadFile(locked / "out.wkt"), OldBytes);
  }
}

TEST(AtomicFile, LinksStayLinksAndModesStay) {
  const fs::path dir = Folder("links");
  fs::create_directories(dir / "real");
  const fs::path real = dir / "real" / "site.wkt";
  IoTest::WriteFile(real, OldBytes);
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A relative link to a relative link.
  fs::create_symlink("real/site.wkt", dir / "first.wkt");
  fs::create_symlink("first.wkt", dir / "second.wkt");
  WritePath(Sample(), (dir / "second.wkt").string());
  EXPECT_TRUE(fs::is_symlink(dir / "second.wkt"));
  EXPECT_TRUE(fs::is_symlink(dir / "first.wkt"));
  EXPECT_EQ(IoTest::ReadFile(real), WriteWktLines(Sample()));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"first.wkt", "real", "second.wkt"}));
  EXPECT_EQ(Listing(dir / "real"), std::vector<std::string>{"site.wkt"});
  // A dangling link: the write creates the file it names.
  fs::create_symlink("real/new.wkt", dir / "dangling.wkt");
  WritePath(Sample(), (dir / "dangling.wkt").string());
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.wkt"));
  EXPECT_EQ(IoTest::ReadFile(dir / "real" / "new.wkt"), WriteWktLines(Sample()));
}

}  // namespace
