#include "hw/pty_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

PtyCaller::PtyCaller() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  slave_path_ = ptsname(master_);
  // Raw from the start, so nothing typed before the door programs the line
  // is echoed back or held for a line end.
  termios t{};
  tcgetattr(master_, &t);
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
  reader_ = std::thread([this] { read_loop(); });
}

PtyCaller::~PtyCaller() {
  stop_reading();
  if (master_ >= 0) ::close(master_);
}

void PtyCaller::read_loop() {
  char buf[4096];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, 20);
    ssize_t n = ::read(master_, buf, sizeof buf);
    int err = errno;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      record(n, err, buf);
    }
    changed_.notify_all();
    // With no slave open, poll reports a hang-up at once: do not spin on it.
    if (n < 0 && err == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void PtyCaller::record(long n, int err, const char* buf) {
  if (n > 0) {
    received_.append(buf, static_cast<size_t>(n));
    door_gone_ = false;
  } else if (n < 0 && err == EIO) {
    // No slave open: either the door has not opened it yet or it is gone.
    door_gone_ = true;
  } else if (n < 0 && err == EAGAIN) {
    door_gone_ = false;
  }
}

void PtyCaller::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 20);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

std::string PtyCaller::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

size_t PtyCaller::wait_for(std::string_view text, size_t from, double max_seconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t found = std::string::npos;
  changed_.wait_for(lock, std::chrono::duration<double>(max_seconds), [&] {
    found = from <= received_.size() ? received_.find(text, from) : std::string::npos;
    return found != std::string::npos;
  });
  return found == std::string::npos ? found : found + text.size();
}

bool PtyCaller::wait_for_door_gone(double max_seconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(max_seconds), [&] { return door_gone_; });
}

void PtyCaller::stop_reading() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  if (reader_.joinable()) reader_.join();
}

void PtyCaller::hang_up() {
  stop_reading();
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

}  // namespace testing_support
