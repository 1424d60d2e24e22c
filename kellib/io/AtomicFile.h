#pragma once
// A file that is replaced whole or not at all. The bytes go to a temporary
// file in the target's folder (in the folder of the file a symbolic link
// names, so that the link stays a link), which Commit flushes to disk and
// renames over the target. Destroyed without Commit (an error on the way,
// a writer that refused a shape) it removes the temporary file, and the
// target is as it was. The folder must be writable; the new file takes the
// old one's mode (and owner, where allowed), and other hard links to the
// old file keep the old contents. Errors are FormatError naming the path, with the
// system's reason (no space left on device, permission denied, no such file
// or directory).
//
// Short-write test hook
// ---------------------
// As ArrayAllocator's failure hook: ShortWriteAfter(k) makes the next
// Write stop after k bytes with "no space left on device", once, then
// disarms itself; ShortWriteGuard resets the hook when it goes out of scope.
// The state is per thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace KelLib::Io {

class AtomicFile {
 public:
  // Creates the temporary file (with the target's permissions when it
  // exists). FormatError when the folder cannot take it.
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view bytes);
  // For writers that open a file by name: they write here, then Commit.
  const std::string& TemporaryPath() const noexcept { return temporary_; }
  // The file the rename replaces: the target, or what its links point to.
  const std::string& FinalPath() const noexcept { return final_; }
  // Flushes the temporary file to disk and renames it over the target.
  void Commit();

  static void ShortWriteAfter(std::size_t bytes) noexcept;
  static void ResetShortWrite() noexcept;
  class ShortWriteGuard {
   public:
    explicit ShortWriteGuard(std::size_t bytes) noexcept { ShortWriteAfter(bytes); }
    ~ShortWriteGuard() { ResetShortWrite(); }
    ShortWriteGuard(const ShortWriteGuard&) = delete;
    ShortWriteGuard& operator=(const ShortWriteGuard&) = delete;
  };

 private:
  [[noreturn]] void Fail(const char* what, int error);

  std::string target_;     // as the caller named it, for messages
  std::string final_;      // the target with its symbolic links followed
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace KelLib::Io
