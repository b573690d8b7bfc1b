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
#include <memory>

#include "hw/line/stdio_line.h"
#include "support/abrupt_end.h"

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
  for (const testing_support::AbruptEnd& way : testing_support::kAbruptEnds) {
    SCOPED_TRACE(way.how);
    int master = -1;
    int slave = open_slave(master);
    ASSERT_GE(slave, 0);
    termios before = line_mode(slave);
    std::unique_ptr<hw::Line> line;  // the child's, still open when it ends
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(testing_support::end_child_abruptly(
        way,
        [&] {
          ::dup2(slave, STDIN_FILENO);
          ::dup2(slave, STDOUT_FILENO);
          line = hw::stdio_line();
          termios during{};
          if (!line || ::tcgetattr(STDIN_FILENO, &during) != 0) return 3;
          if ((during.c_lflag & (ICANON | ECHO)) != 0 || (during.c_iflag & ICRNL) != 0) return 4;
          return 0;
        },
        status));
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
