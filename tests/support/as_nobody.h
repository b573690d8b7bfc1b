// Runs a piece of a test in a child that holds no special rights: root can
// read and write what the door's own files forbid, so the child becomes
// nobody first (and stays the caller itself when not root).
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testing_support {

// The body's exit status, run as nobody; 100 when the rights could not be
// given up, 101 when the body threw, -1 when the child did not exit.
inline int as_nobody(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    int code = 101;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
