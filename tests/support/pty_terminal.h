// A terminal of the test's own for the door (or a piece of a test) to run
// on: a pseudo-terminal of 80 x 25 in its usual modes, the test at the
// master. Only the test reads the master, and only when it asks, as with a
// board's terminal that nobody watches.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>

#include "support/child_process.h"

namespace testing_support {

class PtyTerminal {
 public:
  explicit PtyTerminal(int rows = 25, int cols = 80) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      close();
      return;
    }
    slave_path_ = ::ptsname(master_);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  ~PtyTerminal() { close(); }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // Keeps a descriptor of the slave open on the test's side too, so that the
  // terminal's modes can be read and it is not hung up when its user ends.
  int hold_slave() {
    if (held_slave_ < 0 && ok()) held_slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return held_slave_;
  }

  void type(std::string_view keys) const {
    [[maybe_unused]] ssize_t n = ::write(master_, keys.data(), keys.size());
  }

  // Reads what is there, waiting at most timeout_ms for the first of it;
  // false when nothing came.
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }
  // Reads all there is now, without waiting.
  void drain() {
    while (read_some(0)) {
    }
  }
  // Reads until ready() holds of all read so far; false when the bound passed.
  bool read_until(const std::function<bool(const std::string&)>& ready, double max_seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
    while (!ready(output_)) {
      if (std::chrono::steady_clock::now() >= until) return false;
      read_some(100);
    }
    return true;
  }
  // All the test has read from the terminal so far.
  const std::string& output() const { return output_; }

  termios modes() const {
    termios t{};
    ::tcgetattr(held_slave_ >= 0 ? held_slave_ : master_, &t);
    return t;
  }

  // The far end goes away, as when the sysop's connection drops.
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void close() {
    for (int* fd : {&held_slave_, &master_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  int master_ = -1;
  int held_slave_ = -1;
  std::string slave_path_;
  std::string output_;
};

// Forks a child that runs body with the terminal as its standard input and
// output, in a session of its own (the terminal is not its controlling one),
// TERM as given (none when null), no LINES or COLUMNS, and SIGINT and SIGTERM
// at their defaults. Its standard error goes to /dev/null (a sanitizer's
// report of a raised crash signal) and it leaves no core file. The test
// keeps a descriptor of the slave.
inline ChildProcess fork_on_terminal(PtyTerminal& terminal, const char* term, const std::function<int()>& body) {
  int slave = terminal.hold_slave();
  if (slave < 0) return ChildProcess();
  int master = terminal.master();
  return fork_child([&] {
    ::close(master);
    ::setsid();
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
    ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (term)
      ::setenv("TERM", term, 1);
    else
      ::unsetenv("TERM");
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return body();
  });
}

}  // namespace testing_support
