#include "hw/line/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "hw/host/clock.h"
#include "hw/line/descriptor_io.h"
#include "hw/host/signals.h"

namespace hw {
namespace {

struct StandardSpeed {
  long bps;
  speed_t code;
};
constexpr StandardSpeed kSpeeds[] = {{300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
                                     {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
                                     {57600, B57600}, {115200, B115200}};

const StandardSpeed& nearest(long bps) {
  const StandardSpeed* best = &kSpeeds[0];
  for (const StandardSpeed& s : kSpeeds)
    if (std::labs(s.bps - bps) < std::labs(best->bps - bps)) best = &s;
  return *best;
}

class SerialLine : public Line {
 public:
  explicit SerialLine(int fd) : fd_(fd) {
    int status = 0;
    has_modem_lines_ = ioctl(fd_, TIOCMGET, &status) == 0;
  }
  ~SerialLine() override { release(); }

  int fd() const override { return fd_; }

  // Flow control that never releases holds the bytes as a caller who stops
  // reading does; a carrier dropped meanwhile is a hang-up.
  bool send(std::string_view bytes) override {
    if (fd_ < 0 || hung_up_) return false;
    if (!out_.send(fd_, bytes, false)) return hang_up();  // EIO, EPIPE
    return out_.size() == 0 || carrier();
  }
  size_t unsent() const override { return out_.size(); }
  bool send_more() override {
    if (fd_ < 0 || hung_up_) return false;
    if (!out_.send_more(fd_, false)) return hang_up();
    return out_.size() == 0 || carrier();
  }

  long receive(uint8_t* buf, size_t max) override {
    if (fd_ < 0 || hung_up_) return -1;
    if (max == 0) return 0;
    ssize_t n = ::read(fd_, buf, max);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    // A line programmed elsewhere may read 0 for "nothing now"; only a
    // hang-up the device reports ends it.
    if (n == 0 && !reports_hang_up()) return 0;
    hang_up();  // end of file or EIO: the far end has closed
    return -1;
  }

  bool carrier() override {
    if (fd_ < 0 || hung_up_) return false;
    if (has_modem_lines_) {
      int status = 0;
      if (ioctl(fd_, TIOCMGET, &status) == 0 && !(status & TIOCM_CAR)) return false;
    }
    if (reports_hang_up()) return hang_up();
    return true;
  }

  // A wait has looked at the descriptor already: only DCD needs asking.
  bool carrier_after_wait(bool hung_up) override {
    if (fd_ < 0 || hung_up_) return false;
    if (hung_up) return hang_up();
    if (has_modem_lines_) {
      int status = 0;
      if (ioctl(fd_, TIOCMGET, &status) == 0 && !(status & TIOCM_CAR)) return false;
    }
    return true;
  }

  // Closes the descriptor; HUPCL is off, so DTR stays up.
  void release() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool modem_lines() const { return has_modem_lines_; }

 private:
  // A device that vanished (a USB adapter pulled) or a pty whose far end
  // closed reports a hang-up.
  bool reports_hang_up() const {
    pollfd p{fd_, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
  }
  bool hang_up() {
    hung_up_ = true;
    return false;
  }
  int fd_;
  bool hung_up_ = false;
  bool has_modem_lines_ = false;
  Outbox out_;
};

}  // namespace

std::unique_ptr<Line> serial_from_fd(int fd) {
  if (fd < 0 || !isatty(fd)) return nullptr;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return nullptr;
  return std::make_unique<SerialLine>(fd);
}

std::unique_ptr<Line> open_serial_device(const std::string& path) {
  // Without O_NONBLOCK a serial device would wait here for a carrier.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<SerialLine>(fd);
}

bool serial_program(Line& line, int data_bits, bool even_parity, int divisor) {
  if (data_bits < 5 || data_bits > 8) return false;
  termios t{};
  if (tcgetattr(line.fd(), &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // CLOCAL: the carrier is watched through TIOCMGET, not by the kernel.
  t.c_cflag |= sizes[data_bits - 5] | CREAD | CLOCAL;
  if (even_parity) t.c_cflag |= PARENB;
  auto* serial = dynamic_cast<SerialLine*>(&line);
  bool modem_lines = serial && serial->modem_lines();
  if (modem_lines) t.c_cflag |= CRTSCTS;  // the wait for CTS
  // One byte or nothing: with O_NONBLOCK an empty line reads EAGAIN, and a
  // read of 0 is the end of the line.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  speed_t speed = nearest(divisor > 0 ? 115200L / divisor : 115200L).code;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(line.fd(), TCSANOW, &t) == 0) return true;
  if (modem_lines) return false;
  // A pseudo-terminal carries bytes, not frames on a wire, and may refuse a
  // word length or parity: it is still there, eight bits wide.
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  return tcsetattr(line.fd(), TCSANOW, &t) == 0;
}

}  // namespace hw
