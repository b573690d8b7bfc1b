#include "support/door_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testing_support {

void DoorOutput::start(int fd, Classify classify) {
  stop_ = false;
  reader_ = std::thread([this, fd, classify] { read_loop(fd, classify); });
}

void DoorOutput::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  if (reader_.joinable()) reader_.join();
}

void DoorOutput::read_loop(int fd, Classify classify) {
  char buf[4096];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 20);
    ssize_t n = ::read(fd, buf, sizeof buf);
    int err = errno;
    Sign sign = classify(n, err);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (n > 0) received_.append(buf, static_cast<size_t>(n));
      if (sign != Sign::Unknown) gone_ = sign == Sign::Gone;
    }
    changed_.notify_all();
    // A closed end reports itself at once on every poll: do not spin on it.
    if (sign == Sign::Gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string DoorOutput::text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

size_t DoorOutput::wait_for(std::string_view text, size_t from, double max_seconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t found = std::string::npos;
  changed_.wait_for(lock, std::chrono::duration<double>(max_seconds), [&] {
    found = from <= received_.size() ? received_.find(text, from) : std::string::npos;
    return found != std::string::npos;
  });
  return found == std::string::npos ? found : found + text.size();
}

bool DoorOutput::wait_for_gone(double max_seconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(max_seconds), [&] { return gone_; });
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty() && fd >= 0) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 20);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

}  // namespace testing_support
