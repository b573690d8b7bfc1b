#include "hw/host/sysop_channels.h"

#include <pwd.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

namespace hw {
namespace {

bool same_file(int a, int b) {
  struct stat sa {}, sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool write_standard_error(std::string_view text, bool caller_on_standard_io) {
  if (caller_on_standard_io && (same_file(2, 0) || same_file(2, 1))) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(2, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void write_system_log(std::string_view text) {
  std::string entry(text);
  for (char& c : entry)
    if (c == '\r' || c == '\n') c = ' ';
  ::openlog("trovell", LOG_PID, LOG_USER);
  ::syslog(LOG_ERR, "%s", entry.c_str());
  ::closelog();
}

std::string user_name_of_process() {
  uid_t uid = ::geteuid();
  if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

}  // namespace hw
