#include "hw/host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "hw/host/call_end.h"
#include "hw/host/errors.h"
#include "hw/host/signals.h"

namespace hw {
namespace {

struct OpenFile {
  int fd = -1;
  FileMode mode = FileMode::Input;
  std::string buffer;  // text input read ahead
  size_t pos = 0;
  bool eof = false;
};

}  // namespace

struct FileTable::Entries {
  std::map<int, OpenFile> open;
};

FileTable::FileTable() : entries_(std::make_unique<Entries>()) {}

FileTable::~FileTable() {
  for (auto& [n, f] : entries_->open) ::close(f.fd);
}

namespace {

std::map<int, OpenFile>& table() {
  FileTable* in_force = FileTable::in_force_or_null();
  if (in_force == nullptr) {
    std::fputs("trovell: a file was used by number with no file table in force\n", stderr);
    std::abort();
  }
  return in_force->entries().open;
}

bool parent_missing(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  struct stat st {};
  return ::stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

[[noreturn]] void fail(int err, const std::string& path) {
  throw RunTimeError{error_for_errno(err, err == ENOENT && parent_missing(path)), path + ": " + std::strerror(err)};
}

OpenFile& entry(int number) {
  auto it = table().find(number);
  if (it == table().end()) throw RunTimeError{errors::kBadFileNameOrNumber, "file number " + std::to_string(number)};
  return it->second;
}

// Fills the read-ahead buffer; false when nothing more is there.
bool fill(OpenFile& f) {
  if (f.pos < f.buffer.size()) return true;
  if (f.eof) return false;
  // A hang-up or SIGTERM is served between two blocks, as a wait serves it:
  // reading a huge file must not keep the signal waiting.
  if (hangup_requested()) lost_carrier();
  char chunk[8192];
  ssize_t n;
  do n = ::read(f.fd, chunk, sizeof chunk);
  while (n < 0 && errno == EINTR);
  if (n < 0) throw RunTimeError{error_for_errno(errno), "read"};
  if (n == 0) {
    f.eof = true;
    return false;
  }
  f.buffer.assign(chunk, static_cast<size_t>(n));
  f.pos = 0;
  return true;
}

// What stands at a path in place of a file, as the sysop is told it.
std::string what_is(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISDIR(st.st_mode)) return "a directory";
  return "no regular file";
}

// A directory or a link is the access error DOS gave; anything else that is
// no file reads as a missing file.
int number_for(const struct stat& st) {
  return S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) ? errors::kPathFileAccessError : errors::kFileNotFound;
}

// Never blocking: a FIFO put where a file belongs would hold the open (and
// the door) for good. Only a regular file is a file: a FIFO or a device is
// the missing file, a directory the access error DOS gave.
[[noreturn]] void refuse(int number, const std::string& path, const std::string& why);

int open_to_read(const std::string& path, bool through_links = true) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (through_links ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    int err = errno;
    struct stat st {};
    if (err == ELOOP && !through_links && ::lstat(path.c_str(), &st) == 0) refuse(number_for(st), path, what_is(st));
    fail(err == ENXIO ? ENOENT : err, path);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RunTimeError{number_for(st), path};
  }
  return fd;
}

// A file counts as the door's own when its user is the one the door runs
// as, or, for a door or dalvset run by root, the user who owns the directory
// it stands in: the board's user, to whom a root run gives what it makes. A
// file of anyone else there is not written into.
bool owned_by_door(const struct stat& st, const std::string& path) {
  if (st.st_uid == ::geteuid()) return true;
  if (::geteuid() != 0) return false;
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  struct stat dir_st {};
  return ::stat(dir.c_str(), &dir_st) == 0 && dir_st.st_uid == st.st_uid;
}

[[noreturn]] void refuse(int number, const std::string& path, const std::string& why) {
  throw RunTimeError{number, path + " is " + why + ", not a file the door writes: it was left as it is",
                     kExitErrorReport, "it is " + why + ", not a file to write into: left as it is"};
}

// Refuses what an open to write found, unless it is a regular file (of the
// door's own user, where the owner counts). The descriptor is closed then.
void check_writable(int fd, const std::string& path, Owner owner) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    fail(err, path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    refuse(number_for(st), path, what_is(st));
  }
  if (owner == Owner::Door && !owned_by_door(st, path)) {
    ::close(fd);
    refuse(errors::kPermissionDenied, path, "another user's file (user " + std::to_string(st.st_uid) + ")");
  }
  // A second name of some other file (a hard link made there) would have
  // the door write into that file.
  if (owner == Owner::Door && st.st_nlink > 1) {
    ::close(fd);
    refuse(errors::kPermissionDenied, path, "a second name of another file (a hard link)");
  }
}

// Opens to write without blocking (a FIFO nobody reads would hold the open
// for good) and not through a link planted at the path's last component.
int open_to_write(const std::string& path, int flags, Owner owner) {
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    struct stat st {};
    // ELOOP: a link at the last component; ENXIO: a FIFO nobody reads, or a
    // device without its hardware.
    if ((err == ELOOP || err == ENXIO) && ::lstat(path.c_str(), &st) == 0) refuse(number_for(st), path, what_is(st));
    fail(err == ENXIO ? ENOENT : err, path);
  }
  check_writable(fd, path, owner);
  return fd;
}

}  // namespace

void file_open(int number, const std::string& path, FileMode mode, Owner owner) {
  if (table().count(number)) throw RunTimeError{errors::kFileAlreadyOpen, path};
  if (path.empty()) throw RunTimeError{errors::kBadFileName, "empty path"};
  int fd;
  switch (mode) {
    case FileMode::Input:
    case FileMode::Binary: fd = open_to_read(path); break;
    case FileMode::RecordsReadOnly: fd = open_to_read(path, false); break;
    case FileMode::Append: fd = open_to_write(path, O_WRONLY | O_APPEND | O_CREAT, owner); break;
    case FileMode::Random: fd = open_to_write(path, O_RDWR | O_CREAT, owner); break;
    default: throw RunTimeError{errors::kBadFileMode, path};
  }
  OpenFile f;
  f.fd = fd;
  f.mode = mode;
  table()[number] = std::move(f);
}

bool file_is_open(int number) { return table().count(number) != 0; }

void file_close(int number) {
  auto it = table().find(number);
  if (it == table().end()) return;
  ::close(it->second.fd);
  table().erase(it);
}

void close_all_files() {
  for (auto& [n, f] : table()) ::close(f.fd);
  table().clear();
}

int free_file_number() {
  int n = 1;
  while (table().count(n)) ++n;
  return n;
}

bool file_read_line(int number, std::string& line) {
  OpenFile& f = entry(number);
  line.clear();
  if (!fill(f)) return false;
  for (;;) {
    if (!fill(f)) return true;  // a last line without an end
    char c = f.buffer[f.pos++];
    if (c == '\n') return true;
    if (c == '\r') {
      if (fill(f) && f.buffer[f.pos] == '\n') ++f.pos;
      return true;
    }
    // A file with no line end in sight (a damaged drop file, a link to a
    // device) must not take the door's memory: the line is given up.
    if (line.size() == kLongestTextLine)
      throw RunTimeError{errors::kOutOfStringSpace, "a line longer than the door reads"};
    line.push_back(c);
  }
}

bool file_at_end(int number) { return !fill(entry(number)); }

int64_t file_length(int number) {
  struct stat st {};
  if (::fstat(entry(number).fd, &st) != 0) throw RunTimeError{error_for_errno(errno), "stat"};
  return st.st_size;
}

std::string file_read_at(int number, int64_t offset, size_t len) {
  std::string out(len, '\0');
  out.resize(file_read_into(number, offset, out.data(), len));
  return out;
}

size_t file_read_into(int number, int64_t offset, char* into, size_t len) {
  OpenFile& f = entry(number);
  size_t got = 0;
  while (got < len) {
    ssize_t n = ::pread(f.fd, into + got, len - got, offset + static_cast<int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunTimeError{error_for_errno(errno), "pread"};
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

void file_write_at(int number, int64_t offset, std::string_view bytes) {
  OpenFile& f = entry(number);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(f.fd, bytes.data() + done, bytes.size() - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunTimeError{error_for_errno(errno), "pwrite"};
    done += static_cast<size_t>(n);
  }
}

void file_append(int number, std::string_view bytes) {
  OpenFile& f = entry(number);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunTimeError{error_for_errno(errno), "write"};
    done += static_cast<size_t>(n);
  }
}

void file_truncate(int number, int64_t length) {
  OpenFile& f = entry(number);
  int rc;
  do rc = ::ftruncate(f.fd, length);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) throw RunTimeError{error_for_errno(errno), "ftruncate"};
}

FileLock::FileLock(int number, bool exclusive) : fd_(entry(number).fd) { take(exclusive, true); }

FileLock::FileLock(int number, bool exclusive, IfFree) : fd_(entry(number).fd) { take(exclusive, false); }

void FileLock::take(bool exclusive, bool wait) {
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  while (::fcntl(fd_, wait ? F_SETLKW : F_SETLK, &fl) == -1) {
    if (errno == EINTR) continue;
    if (!wait && (errno == EACCES || errno == EAGAIN)) return;  // another holds it
    // A file system without locks (some network mounts): go on unlocked, as
    // the door always has, rather than fail the caller.
    if (errno == ENOLCK || errno == EINVAL || errno == EBADF) {
      held_ = true;
      return;
    }
    throw RunTimeError{error_for_errno(errno), "lock"};
  }
  held_ = true;
}

FileLock::~FileLock() {
  if (!held_) return;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  ::fcntl(fd_, F_SETLK, &fl);
}

namespace {

bool same_but_for_case(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y && !(std::isalpha(x) && std::tolower(x) == std::tolower(y))) return false;
  }
  return a[i] == '\0' && i == b.size();
}

}  // namespace

std::string file_any_case(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return path;
  std::string found;
  int matches = 0;
  while (dirent* e = ::readdir(d)) {
    if (!same_but_for_case(e->d_name, name)) continue;
    if (++matches > 1) break;
    found = e->d_name;
  }
  ::closedir(d);
  if (matches != 1) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

bool file_readable(const std::string& path) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok;
}

bool file_writable(const std::string& path) {
  if (path.empty()) return false;
  if (::access(path.c_str(), W_OK) == 0) return true;
  if (errno != ENOENT) return false;
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

namespace {

// Writes all of bytes to fd; the errno of the failure, or 0.
int write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// The old file's permissions, without its set-id bits; a new file's from the
// umask. Only a regular file is replaced: a link planted at the path must not
// lend the new file its target's mode, and a FIFO or directory is no file.
mode_t permissions_for(const std::string& path, Owner owner) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) refuse(errors::kPathFileAccessError, path, what_is(st));
    if (owner == Owner::Door && !owned_by_door(st, path))
      refuse(errors::kPermissionDenied, path, "another user's file (user " + std::to_string(st.st_uid) + ")");
    return st.st_mode & 0777;
  }
  if (errno != ENOENT) fail(errno, path);
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The new file gets the old one's owner and group: root replacing a file
// the board's user owns must leave it the board's. A user who may not give
// files away keeps the file, as before; that is no failure.
int keep_owner(int fd, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (now.st_uid == st.st_uid && now.st_gid == st.st_gid) return 0;
  if (::fchown(fd, st.st_uid, st.st_gid) == 0) return 0;
  return errno == EPERM ? 0 : errno;
}

// The file written and closed; the errno of the first failure, or 0.
int finish_file(int fd, std::string_view bytes, bool sync) {
  int err = write_whole(fd, bytes);
  if (err == 0 && sync && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace

void file_write_whole(const std::string& path, std::string_view bytes, Owner owner) {
  if (path.empty()) throw RunTimeError{errors::kBadFileName, "empty path"};
  int fd = open_to_write(path, O_WRONLY | O_CREAT, owner);
  int err = ::ftruncate(fd, 0) == 0 ? 0 : errno;
  if (err == 0) {
    err = finish_file(fd, bytes, false);
  } else {
    ::close(fd);
  }
  if (err != 0) fail(err, path);
}

void file_create_new(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw RunTimeError{errors::kBadFileName, "empty path"};
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail(errno, path);
  if (int err = finish_file(fd, bytes, false); err != 0) {
    ::unlink(path.c_str());
    fail(err, path);
  }
}

void file_replace_atomically(const std::string& path, std::string_view bytes, Owner owner) {
  if (path.empty()) throw RunTimeError{errors::kBadFileName, "empty path"};
  mode_t mode = permissions_for(path, owner);
  std::string temp = path + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail(errno, path);
  int err = keep_owner(fd, path);
  if (err == 0) err = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (err == 0) {
    err = finish_file(fd, bytes, true);
  } else {
    ::close(fd);
  }
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    fail(err, path);
  }
}

namespace {

bool temporary_suffix(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 7 || name.substr(0, base.size()) != base || name[base.size()] != '.') return false;
  for (char c : name.substr(base.size() + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

double seconds_of(const struct timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

}  // namespace

int file_remove_stale_replacements(const std::string& path, double min_age_seconds) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    if (!temporary_suffix(e->d_name, base)) continue;
    std::string temp = dir + "/" + e->d_name;
    struct stat st {};
    if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (seconds_of(now) - seconds_of(st.st_mtim) < min_age_seconds) continue;
    if (::unlink(temp.c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

double file_modified_seconds(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return seconds_of(st.st_mtim);
}

}  // namespace hw
