// Standard I/O as the caller's line, on a real pseudo-terminal: the terminal
// is raw with its echo off for the call, and gets its modes back however the
// door ends, also without unwinding.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "hw/line/stdio_line.h"

namespace {

constexpr tcflag_t kLineMode = ICANON | ECHO | ISIG;

// A terminal as a board leaves it for its door: line mode, echoing.
termios line_mode(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  t.c_lflag |= kLineMode;
  t.c_iflag |= ICRNL;
  tcsetattr(fd, TCSANOW, &t);
  return t;
}

// A pseudo-terminal's slave, with no thread reading the master: the child is
// forked, and a thread holding a lock at that moment would leave the child
// stuck on it.
int open_slave(int& master) {
  master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  return ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

TEST(StdioLine, TheTerminalGetsItsModesBackOnEveryWayOut) {
  struct Case {
    const char* how;
    void (*end)();
  };
  const Case cases[] = {
      {"exit without unwinding", [] { std::exit(0); }},
      {"abort", [] { std::abort(); }},
      {"a crash signal", [] { std::raise(SIGSEGV); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    int master = -1;
    int slave = open_slave(master);
    ASSERT_GE(slave, 0);
    termios before = line_mode(slave);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDERR_FILENO);  // a sanitizer's report of the crash
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      auto line = hw::stdio_line();
      termios during{};
      if (!line || ::tcgetattr(STDIN_FILENO, &during) != 0) ::_exit(3);
      if ((during.c_lflag & (ICANON | ECHO)) != 0 || (during.c_iflag & ICRNL) != 0) ::_exit(4);
      c.end();
      ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "no line";
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "the terminal was not raw and silent";
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag & kLineMode, before.c_lflag & kLineMode);
    EXPECT_EQ(after.c_iflag & ICRNL, before.c_iflag & ICRNL);
    ::close(slave);
    ::close(master);
  }
}

}  // namespace
