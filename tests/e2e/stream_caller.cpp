#include "e2e/stream_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>

namespace testing_support {

StreamCaller::StreamCaller(int from_door, int to_door) : from_door_(from_door), to_door_(to_door) {
  // A door that ended leaves a pipe without a reader: the test is told by
  // EPIPE, not killed.
  std::signal(SIGPIPE, SIG_IGN);
  ::fcntl(from_door_, F_SETFL, ::fcntl(from_door_, F_GETFL) | O_NONBLOCK);
  reader_ = std::thread([this] { read_loop(); });
}

StreamCaller::~StreamCaller() { hang_up(); }

void StreamCaller::read_loop() {
  char buf[4096];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    pollfd p{from_door_, POLLIN, 0};
    ::poll(&p, 1, 20);
    ssize_t n = ::read(from_door_, buf, sizeof buf);
    int err = errno;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (n > 0) received_.append(buf, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && err != EAGAIN && err != EINTR)) door_gone_ = true;
    }
    changed_.notify_all();
    if (n == 0) {
      // Nothing more will come; keep the thread idle until stopped.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

void StreamCaller::send(std::string_view bytes) {
  while (!bytes.empty() && to_door_ >= 0) {
    ssize_t n = ::write(to_door_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{to_door_, POLLOUT, 0};
      ::poll(&p, 1, 20);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

std::string StreamCaller::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

size_t StreamCaller::wait_for(std::string_view text, size_t from, double max_seconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t found = std::string::npos;
  changed_.wait_for(lock, std::chrono::duration<double>(max_seconds), [&] {
    found = from <= received_.size() ? received_.find(text, from) : std::string::npos;
    return found != std::string::npos;
  });
  return found == std::string::npos ? found : found + text.size();
}

bool StreamCaller::wait_for_door_gone(double max_seconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(max_seconds), [&] { return door_gone_; });
}

void StreamCaller::stop_reading() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  if (reader_.joinable()) reader_.join();
}

void StreamCaller::close_input() {
  if (to_door_ >= 0 && to_door_ != from_door_) ::close(to_door_);
  else if (to_door_ >= 0) ::shutdown(to_door_, SHUT_WR);
  to_door_ = -1;
}

void StreamCaller::close_output() {
  stop_reading();
  if (from_door_ >= 0 && from_door_ != to_door_) ::close(from_door_);
  from_door_ = -1;
}

void StreamCaller::hang_up() {
  stop_reading();
  if (to_door_ >= 0 && to_door_ != from_door_) ::close(to_door_);
  if (from_door_ >= 0) ::close(from_door_);
  to_door_ = from_door_ = -1;
}

}  // namespace testing_support
