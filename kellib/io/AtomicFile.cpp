#include <kellib/io/AtomicFile.h>
#include <kellib/io/Shape.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KelLib::Io {

namespace {

// Test hook state, per thread: bytes the next write may still put down
// before it stops as a full disk would (negative: disarmed).
thread_local long long shortWriteAfter = -1;

// As the kernel's own limit on links followed in one lookup.
constexpr int MaxLinkHops = 40;

std::string Reason(int error) { return std::system_category().message(error); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its symbolic links followed (the last one may dangle: the
// write then creates the file it names).
std::string FollowLinks(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(at.c_str(), to.data(), to.size());
    if (n < 0) return at;  // the open below reports it
    to.resize(static_cast<std::size_t>(n));
    at = !to.empty() && to[0] == '/' ? to : FolderOf(at) + "/" + to;
  }
  throw FormatError("cannot write " + path + ": " + Reason(ELOOP));
}

}  // namespace

void AtomicFile::ShortWriteAfter(std::size_t bytes) noexcept { shortWriteAfter = static_cast<long long>(bytes); }

void AtomicFile::ResetShortWrite() noexcept { shortWriteAfter = -1; }

AtomicFile::AtomicFile(const std::string& target) : target_(target), final_(FollowLinks(target)) {
  // Existing permissions carry over; a new file gets what the umask allows.
  mode_t mode = 0666;
  struct stat st;
  const bool existed = stat(final_.c_str(), &st) == 0;
  if (existed) {
    if (S_ISDIR(st.st_mode)) Fail("cannot write", EISDIR);
    mode = st.st_mode & 07777;
  }
  // One process and thread take a name the others cannot; O_EXCL settles
  // the rest (a stale file of an earlier run with the same number).
  static std::atomic<unsigned> serial{0};
  const std::string stem = FolderOf(final_) + "/." + NameOf(final_) + ".kellib-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = stem + std::to_string(serial++) + ".tmp";
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
      const int error = errno;
      temporary_.clear();
      Fail("cannot write", error);
    }
  }
  // The old file's owner and mode, past the umask, where this process may
  // give them (the superuser editing another user's file); otherwise the
  // writer's own and the umask's serve.
  if (existed) {
    [[maybe_unused]] const int owner = fchown(fd_, st.st_uid, st.st_gid);
    [[maybe_unused]] const int kept = fchmod(fd_, mode);
  }
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void AtomicFile::Fail(const char* what, int error) {
  throw FormatError(std::string(what) + " " + target_ + ": " + Reason(error));
}

void AtomicFile::Write(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    std::size_t chunk = left;
    if (shortWriteAfter >= 0) {
      if (shortWriteAfter == 0) {
        shortWriteAfter = -1;
        Fail("cannot write", ENOSPC);
      }
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(shortWriteAfter));
      shortWriteAfter -= static_cast<long long>(chunk);
    }
    const ssize_t n = write(fd_, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void AtomicFile::Commit() {
  if (fsync(fd_) != 0) Fail("cannot write", errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail("cannot write", errno);
  if (rename(temporary_.c_str(), final_.c_str()) != 0) Fail("cannot replace", errno);
  committed_ = true;
  // The rename reaches the disk with the folder. The new file is in place
  // whatever this says, so a folder that cannot be synced is no error.
  const int dir = open(FolderOf(final_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)fsync(dir);
    close(dir);
  }
}

}  // namespace KelLib::Io
