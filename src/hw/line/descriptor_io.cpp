#include "hw/line/descriptor_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "hw/host/signals.h"

namespace hw {
namespace {

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }


ssize_t write_some(int fd, std::string_view bytes, bool is_socket) {
  // MSG_NOSIGNAL: a caller gone is an answer here, never a SIGPIPE, even
  // before the door's own signal handling is in place.
  if (is_socket) return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return ::write(fd, bytes.data(), bytes.size());
}

}  // namespace

bool NonBlocking::set(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  fd_ = fd;
  saved_flags_ = flags;
  return true;
}

void NonBlocking::restore() {
  if (fd_ < 0) return;
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, (flags & ~O_NONBLOCK) | (saved_flags_ & O_NONBLOCK));
  fd_ = -1;
}

long Outbox::write_what_it_takes(int fd, std::string_view bytes, bool is_socket) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write_some(fd, bytes.substr(written), is_socket);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && !would_block(errno)) return -1;
    // Nor may a hang-up signal, or a far end gone, wait for the caller.
    if (hangup_requested() || reports_hang_up(fd, is_socket)) return -1;
    break;
  }
  return static_cast<long>(written);
}

bool Outbox::send(int fd, std::string_view bytes, bool is_socket) {
  if (size() > 0) {
    kept_.append(bytes);
    return send_more(fd, is_socket);
  }
  // Nothing waits: written straight from the door's bytes, and only what
  // the descriptor did not take is copied.
  long n = write_what_it_takes(fd, bytes, is_socket);
  if (n < 0) return false;
  kept_.assign(bytes.substr(static_cast<size_t>(n)));
  from_ = 0;
  return true;
}

bool Outbox::send_more(int fd, bool is_socket) {
  if (size() == 0) return true;
  long n = write_what_it_takes(fd, std::string_view(kept_).substr(from_), is_socket);
  if (n < 0) return false;
  from_ += static_cast<size_t>(n);
  if (from_ == kept_.size()) {
    kept_.clear();
    from_ = 0;
  }
  return true;
}

long receive_some(int fd, uint8_t* buf, size_t max) {
  if (max == 0) return 0;
  ssize_t n = ::read(fd, buf, max);
  if (n > 0) return n;
  if (n < 0 && would_block(errno)) return 0;
  return -1;  // end of file, EIO, ECONNRESET: the far end has gone
}

bool reports_hang_up(int fd, bool is_socket) {
  pollfd p{fd, static_cast<short>(is_socket ? POLLRDHUP : 0), 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

}  // namespace hw
