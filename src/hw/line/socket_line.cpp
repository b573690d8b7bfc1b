#include "hw/line/socket_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <span>

#include "hw/host/clock.h"
#include "hw/host/signals.h"

#include "hw/line/descriptor_io.h"

namespace hw {
namespace {

class SocketLine : public Line {
 public:
  explicit SocketLine(int fd) : fd_(fd) {}
  ~SocketLine() override { release(); }

  bool open() { return mode_.set(fd_); }

  int fd() const override { return fd_; }

  bool send(std::string_view bytes) override {
    if (fd_ < 0 || hung_up_) return false;
    if (!out_.send(fd_, bytes, true)) return hang_up();
    return true;
  }
  size_t unsent() const override { return out_.size(); }
  bool send_more() override {
    if (fd_ < 0 || hung_up_) return false;
    if (!out_.send_more(fd_, true)) return hang_up();
    return true;
  }

  long receive(uint8_t* buf, size_t max) override {
    if (fd_ < 0 || hung_up_) return -1;
    long n = receive_some(fd_, buf, max);
    if (n < 0) hang_up();
    return n;
  }

  bool carrier() override {
    if (fd_ < 0 || hung_up_) return false;
    if (reports_hang_up(fd_, true)) return hang_up();
    return true;
  }
  bool carrier_after_wait(bool hung_up) override {
    if (fd_ < 0 || hung_up_) return false;
    return hung_up ? hang_up() : true;
  }

  // Closes the door's copy of the descriptor only: no shutdown, so the
  // connection stays with the board that holds its own copy.
  void release() override {
    if (fd_ < 0) return;
    mode_.restore();
    ::close(fd_);
    fd_ = -1;
  }

 private:
  bool hang_up() {
    hung_up_ = true;
    return false;
  }

  int fd_;
  bool hung_up_ = false;
  NonBlocking mode_;
  Outbox out_;
};

// A port in decimal, 1 to 65535, digits only.
bool parse_port(const std::string& text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool is_loopback(const LoopbackPort& p) {
  if (!p.v6) return p.address[0] == 127;
  static const uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::memcmp(p.address, kLoopback6, sizeof kLoopback6) == 0;
}

// Waits for a connection in progress to be made or refused; a hang-up
// signal gives up at once, as the board is ending the call.
bool connected_within(int fd, double max_seconds) {
  double until = clock().monotonic_seconds() + max_seconds;
  for (;;) {
    double left = until - clock().monotonic_seconds();
    if (left <= 0 || hangup_requested()) return false;
    Watch connecting{fd, false, true};
    clock().wait(std::span<Watch>(&connecting, 1), std::min(left, 1.0));
    if (!connecting.ready()) continue;
    int err = 0;
    socklen_t len = sizeof err;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
  }
}

// Letters, digits, hyphens and dots, with a letter among them.
bool looks_like_a_name(const std::string& host) {
  bool letter = false;
  for (char c : host) {
    auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '-' && c != '.') return false;
    letter = letter || std::isalpha(u);
  }
  return letter;
}

bool names_localhost(const std::string& host) {
  constexpr std::string_view kName = "localhost";
  if (host.size() != kName.size()) return false;
  for (size_t i = 0; i < host.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(host[i])) != kName[i]) return false;
  return true;
}

}  // namespace

std::string parse_loopback_port(const std::string& text, LoopbackPort& out) {
  const std::string kNoAddress = "not an address and a port";
  LoopbackPort p;
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || !parse_port(text.substr(colon + 1), p.port)) return kNoAddress;
  std::string host = text.substr(0, colon);
  if (names_localhost(host)) {
    // The one name taken, and never looked up: a lookup may ask a name
    // server elsewhere, and a name's answer may lead off this machine.
    p.address[0] = 127;
    p.address[3] = 1;
  } else if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    p.v6 = true;
    if (::inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), p.address) != 1) return kNoAddress;
  } else if (::inet_pton(AF_INET, host.c_str(), p.address) != 1) {
    return looks_like_a_name(host) ? "a name other than localhost" : kNoAddress;
  }
  if (!is_loopback(p)) return "not a loopback address";
  out = p;
  return "";
}

std::unique_ptr<Line> socket_line_connect(const LoopbackPort& to, double max_seconds) {
  // Whatever the caller of this made of the address, it is checked again.
  if (!is_loopback(to)) return nullptr;
  sockaddr_storage addr{};
  socklen_t len = 0;
  if (to.v6) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
    a6->sin6_family = AF_INET6;
    std::memcpy(&a6->sin6_addr, to.address, 16);
    a6->sin6_port = htons(to.port);
    len = sizeof *a6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
    a4->sin_family = AF_INET;
    std::memcpy(&a4->sin_addr, to.address, 4);
    a4->sin_port = htons(to.port);
    len = sizeof *a4;
  }
  // Close-on-exec: the sysop's shell must not hold the caller's connection.
  int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  bool made = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 ||
              (errno == EINPROGRESS && connected_within(fd, max_seconds));
  std::unique_ptr<Line> line = made ? socket_line(fd) : nullptr;
  if (!line) ::close(fd);
  return line;
}

std::unique_ptr<Line> socket_line(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return nullptr;
  auto line = std::make_unique<SocketLine>(fd);
  if (!line->open()) return nullptr;
  return line;
}

}  // namespace hw
