#include "hw/host/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "hw/host/clock.h"

namespace hw {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(err));
}

// Writes all of bytes to fd; the errno of the failure, or 0.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::vector<std::string> spool_files(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  while (const dirent* entry = ::readdir(d)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st{};
    if (::stat((base + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(entry->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool spool_is_directory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void spool_make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail("make the directory", path, errno);
}

SpoolRead spool_read(const std::string& path, size_t max_bytes, std::string& bytes) {
  bytes.clear();
  // Without blocking, so that a FIFO left in a spool cannot hang the reader.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return errno == ENOENT ? SpoolRead::kMissing : SpoolRead::kFailed;
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return SpoolRead::kFailed;
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return SpoolRead::kTooLarge;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SpoolRead::kFailed;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    // A file that grows while it is read is held to the same bound.
    if (bytes.size() > max_bytes) return SpoolRead::kTooLarge;
  }
  return SpoolRead::kRead;
}

SpoolReader::~SpoolReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool SpoolReader::open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return false;
  struct stat st{};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

std::string SpoolReader::read_at(uint64_t offset, size_t len) const {
  std::string bytes(len, '\0');
  size_t got = 0;
  while (fd_ >= 0 && got < len) {
    ssize_t n = ::pread(fd_, bytes.data() + got, len - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void spool_write(const std::string& dir, const std::string& name, std::string_view bytes) {
  std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  std::string path = base + name;
  std::string temp = base + "." + name + ".XXXXXX";
  int raw = ::mkostemp(temp.data(), O_CLOEXEC);
  if (raw < 0) fail("write in", dir, errno);
  int err;
  {
    Descriptor fd(raw);
    err = write_all(fd.get(), bytes);
    if (err == 0 && ::fchmod(fd.get(), 0644) != 0) err = errno;
    if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  }
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    fail("write", path, err);
  }
}

void spool_append(const std::string& path, std::string_view bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) fail("write", path, errno);
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd.get(), F_SETLKW, &lock) != 0) {
    if (errno != EINTR) fail("lock", path, errno);
  }
  if (int err = write_all(fd.get(), bytes); err != 0) fail("write", path, err);
}

SpoolBusyFlag::SpoolBusyFlag(std::string path) : path_(std::move(path)) {
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return;
    fail("make the busy flag", path_, errno);
  }
  taken_ = true;
  std::string pid = std::to_string(::getpid()) + "\n";
  write_all(fd, pid);
  ::close(fd);
}

SpoolBusyFlag::~SpoolBusyFlag() {
  if (taken_) ::unlink(path_.c_str());
}

int64_t spool_unix_time() { return static_cast<int64_t>(::time(nullptr)); }

SpoolUtc spool_utc(int64_t unix_time) {
  time_t t = static_cast<time_t>(unix_time);
  struct tm tm{};
  ::gmtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

void spool_pause(double seconds) { clock().sleep_seconds(seconds); }

}  // namespace hw
