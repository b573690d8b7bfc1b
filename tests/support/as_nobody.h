// Runs a piece of a test in a child that holds no special rights: root can
// read and write what the door's own files forbid, so the child becomes
// nobody first (and stays the caller itself when not root).
#pragma once

#include <unistd.h>

#include <functional>

#include "support/child_process.h"

namespace testing_support {

// The body's exit status, run as nobody; 100 when the rights could not be
// given up, kChildThrew when the body threw, -1 when the child did not exit.
inline int as_nobody(const std::function<int()>& body) {
  return exit_code(run_in_child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
    return body();
  }));
}

}  // namespace testing_support
