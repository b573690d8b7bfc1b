// What the other end of a socket, pipe or pty has sent, read until it has
// been quiet for a while or ends.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

namespace testing_support {

// Everything fd gives until nothing more comes within quiet_ms (0: only
// what is there now) or its other end closes.
inline std::string read_until_quiet(int fd, int quiet_ms) {
  std::string got;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

}  // namespace testing_support
