// A terminal of the test's own for the door (or a piece of a test) to run
// on: a pseudo-terminal of 80 x 25 in its usual modes, the test at the
// master. Only the test reads the master, and only when it asks, as with a
// board's terminal that nobody watches.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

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

}  // namespace testing_support
