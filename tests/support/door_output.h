// What the door sends to a test playing its caller: a reader thread collects
// it from the caller's end of the line, so the door never blocks on a full
// buffer, and the test waits for a text with a bound.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

class DoorOutput {
 public:
  // What one read of the caller's end says of the door's end: gone, back
  // (the door has the line open), or nothing new.
  enum class Sign { Gone, There, Unknown };
  using Classify = Sign (*)(long n, int err);

  DoorOutput() = default;
  ~DoorOutput() { stop(); }
  DoorOutput(const DoorOutput&) = delete;
  DoorOutput& operator=(const DoorOutput&) = delete;

  void start(int fd, Classify classify);
  void stop();

  std::string text() const;
  // The position just after `text` in what came after `from`, or npos when
  // the bound passed first.
  size_t wait_for(std::string_view text, size_t from, double max_seconds) const;
  bool wait_for_gone(double max_seconds) const;

 private:
  void read_loop(int fd, Classify classify);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string received_;
  bool stop_ = false;
  bool gone_ = false;
  std::thread reader_;
};

// Types every byte into fd, waiting while the line is full; gives up when the
// door's end is closed.
void send_all(int fd, std::string_view bytes);

}  // namespace testing_support
