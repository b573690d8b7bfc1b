// The host's clock: the local date and time of day, a monotonic count of
// seconds for elapsed times that must not jump when the system clock is set,
// and the passing of time itself: a sleep, and the wait that blocks until a
// descriptor is ready. A clock is in force for its lifetime: made, it is the
// one hw::clock() answers with until it goes, and then the one before it is
// back (clocks are made and go in nested scopes). Without one, the system
// clock is. Tests make a clock of their own, which decides for itself how
// much time a wait stands for.
#pragma once

#include <span>

namespace hw {

struct LocalTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// One descriptor a wait looks at: what to wake for, and what it found. A
// hang-up always wakes it, so a descriptor watched for neither input nor
// output is watched for a hang-up alone.
struct Watch {
  int fd = -1;
  bool input = false;   // wake when it has input
  bool output = false;  // wake when it takes more bytes
  // Set by the wait.
  bool readable = false;
  bool writable = false;
  bool hung_up = false;  // the far end closed, an error, or a bad descriptor
  bool ready() const { return readable || writable || hung_up; }
};

class Clock {
 public:
  Clock();  // puts this clock in force
  virtual ~Clock();  // puts back the clock in force before
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual LocalTime local_now() = 0;
  virtual double monotonic_seconds() = 0;
  // A hang-up signal cuts a sleep short.
  virtual void sleep_seconds(double seconds) = 0;
  // Blocks until one of the descriptors is ready, a signal arrives, or
  // max_seconds have passed, and says on each what it found. With no
  // descriptors it is a sleep that a signal cuts short.
  virtual void wait(std::span<Watch> watches, double max_seconds) = 0;
  // A pause that nothing is read in: a sleep that a hang-up of one of the
  // descriptors (watched for nothing else) or a hang-up signal cuts short.
  virtual void pause(std::span<Watch> hang_ups, double seconds) = 0;

 protected:
  // For the system clock that stands in while no clock is made: in force
  // only when none is.
  struct Standing {};
  explicit constexpr Clock(Standing) : previous_(nullptr) {}

 private:
  Clock* previous_;
};

// The clock of the host itself: nothing about it changes, so one stands in
// for every run that made none, and a program may make its own too.
class SystemClock : public Clock {
 public:
  SystemClock() = default;
  LocalTime local_now() override;
  double monotonic_seconds() override;
  void sleep_seconds(double seconds) override;
  void wait(std::span<Watch> watches, double max_seconds) override;
  void pause(std::span<Watch> hang_ups, double seconds) override;

 protected:
  explicit constexpr SystemClock(Standing s) : Clock(s) {}
};

// The clock in force: the one made last that has not gone yet, else the
// system clock.
Clock& clock();

// What a wait found on the descriptors, by looking without blocking: the
// system clock's wait and a test's clock share it.
int look_at(std::span<Watch> watches, int timeout_ms);

}  // namespace hw
