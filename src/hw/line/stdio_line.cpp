#include "hw/line/stdio_line.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "hw/host/signals.h"
#include "hw/line/descriptor_io.h"

namespace hw {
namespace {

// Sets a terminal's modes without being stopped for it: a door the board
// runs outside the terminal's foreground would otherwise get SIGTTOU.
void set_modes(int fd, const termios& t) {
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &previous);
  ::tcsetattr(fd, TCSANOW, &t);
  sigaction(SIGTTOU, &previous, nullptr);
}

// The modes to give back when the door ends without unwinding (a crash, an
// exit from deep inside): one for standard input, one for standard output.
// Read by the crash handler, so the descriptors are atomics.
struct ModesToRestore {
  std::atomic<int> fd{-1};
  termios modes{};
};
ModesToRestore modes_to_restore[2];

// Async-signal-safe: a crash must not leave the terminal raw and silent.
// Output first, as release() does: both may be one terminal.
void restore_modes_on_the_way_out() {
  for (int i = 1; i >= 0; --i) {
    int fd = modes_to_restore[i].fd.exchange(-1);
    if (fd >= 0) set_modes(fd, modes_to_restore[i].modes);
  }
}

void restore_on_every_way_out() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  at_crash(restore_modes_on_the_way_out);
  std::atexit(restore_modes_on_the_way_out);
}

// A terminal's modes for the length of the call. The door echoes what the
// caller types itself, so the terminal's own echo is off meanwhile.
class RawMode {
 public:
  explicit RawMode(ModesToRestore& on_the_way_out) : on_the_way_out_(on_the_way_out) {}
  void set(int fd) {
    if (!::isatty(fd) || ::tcgetattr(fd, &saved_) != 0) return;
    fd_ = fd;
  }
  // Applied once both ends' modes are saved: input and output are often the
  // same terminal, and the second save must not see the first change.
  void apply() {
    if (fd_ < 0) return;
    termios t = saved_;
    cfmakeraw(&t);
    // One byte or nothing: with O_NONBLOCK an empty line reads EAGAIN, and a
    // read of 0 is the end of the line.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    on_the_way_out_.modes = saved_;
    on_the_way_out_.fd = fd_;
    restore_on_every_way_out();
    set_modes(fd_, t);
  }
  void restore() {
    if (fd_ < 0) return;
    on_the_way_out_.fd = -1;
    // At once, not after draining: a caller who stopped reading must not
    // hold the door at its very end.
    set_modes(fd_, saved_);
    fd_ = -1;
  }

 private:
  ModesToRestore& on_the_way_out_;
  int fd_ = -1;
  termios saved_{};
};

class StdioLine : public Line {
 public:
  ~StdioLine() override { release(); }

  bool open() {
    in_raw_.set(STDIN_FILENO);
    out_raw_.set(STDOUT_FILENO);
    if (!in_mode_.set(STDIN_FILENO)) return false;
    if (!out_mode_.set(STDOUT_FILENO)) {
      in_mode_.restore();
      return false;
    }
    in_raw_.apply();
    out_raw_.apply();
    open_ = true;
    return true;
  }

  int fd() const override { return open_ ? STDIN_FILENO : -1; }
  int output_fd() const override { return open_ ? STDOUT_FILENO : -1; }

  bool send(std::string_view bytes) override {
    if (!open_ || hung_up_) return false;
    if (!out_.send(STDOUT_FILENO, bytes, false)) return hang_up();
    return true;
  }
  size_t unsent() const override { return out_.size(); }
  bool send_more() override {
    if (!open_ || hung_up_) return false;
    if (!out_.send_more(STDOUT_FILENO, false)) return hang_up();
    return true;
  }

  long receive(uint8_t* buf, size_t max) override {
    if (!open_ || hung_up_) return -1;
    long n = receive_some(STDIN_FILENO, buf, max);
    if (n < 0) hang_up();
    return n;
  }

  // A pipe whose reader has gone reports POLLERR on the writing end; a
  // terminal that hung up reports POLLHUP on either.
  bool carrier() override {
    if (!open_ || hung_up_) return false;
    if (reports_hang_up(STDIN_FILENO, false) || reports_hang_up(STDOUT_FILENO, false)) return hang_up();
    return true;
  }
  // The wait looked at standard input; standard output is asked here.
  bool carrier_after_wait(bool hung_up) override {
    if (!open_ || hung_up_) return false;
    if (hung_up || reports_hang_up(STDOUT_FILENO, false)) return hang_up();
    return true;
  }

  // The descriptors stay open (nothing else may take their numbers); their
  // modes go back in the reverse order of saving, since both may be one file.
  void release() override {
    if (!open_) return;
    out_raw_.restore();
    in_raw_.restore();
    out_mode_.restore();
    in_mode_.restore();
    open_ = false;
  }

 private:
  bool hang_up() {
    hung_up_ = true;
    return false;
  }

  bool open_ = false;
  bool hung_up_ = false;
  RawMode in_raw_{modes_to_restore[0]}, out_raw_{modes_to_restore[1]};
  NonBlocking in_mode_, out_mode_;
  Outbox out_;
};

}  // namespace

std::unique_ptr<Line> stdio_line() {
  auto line = std::make_unique<StdioLine>();
  if (!line->open()) return nullptr;
  return line;
}

}  // namespace hw
