#include "hw/host/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "hw/host/errors.h"

namespace hw {

namespace {

int write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

void file_create_private(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw RunTimeError{errors::kBadFileName, "empty path"};
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw RunTimeError{error_for_errno(errno), path};
  // The umask can only take bits away; this makes sure of the rest.
  int err = ::fchmod(fd, 0600) == 0 ? 0 : errno;
  if (err == 0) err = write_all(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(path.c_str());
    throw RunTimeError{error_for_errno(err), path};
  }
}

int file_permissions(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace hw
