// The ways a door can end without unwinding, and a child ended by one of
// them: what the door leaves behind (a terminal's modes, a socket) must be
// put right by its own hooks, since no destructor runs.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "support/child_process.h"

namespace testing_support {

struct AbruptEnd {
  const char* how;
  void (*end)();
};

inline const AbruptEnd kAbruptEnds[] = {
    {"exit without unwinding", [] { std::exit(0); }},
    {"abort", [] { std::abort(); }},
    {"a crash signal", [] { std::raise(SIGSEGV); }},
};

// Forks a child that runs ready and, when ready gives 0, ends by the way
// given; ready's own number is the child's exit status otherwise. The child
// leaves no core file, and its standard error goes to /dev/null (a
// sanitizer's report of the crash). status gets the child's wait status.
inline void end_child_abruptly(const AbruptEnd& way, const std::function<int()>& ready, int& status) {
  ChildProcess child = fork_child([&] {
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDERR_FILENO);
    if (int fault = ready(); fault != 0) return fault;
    way.end();
    return 99;
  });
  ASSERT_TRUE(child.started());
  status = child.wait();
  ASSERT_NE(status, -1);
}

}  // namespace testing_support
