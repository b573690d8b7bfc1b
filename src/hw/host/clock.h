// The host's clock: the local date and time of day, a monotonic count of
// seconds for elapsed times that must not jump when the system clock is set,
// and the passing of time itself: a sleep, and the wait that blocks until a
// descriptor is ready. The host's own clock is in force unless a clock of the
// program's making is (ClockInForce): made, that one is what hw::clock()
// answers with until it goes, and then the one before it is back (they are
// made and go in nested scopes). Tests make a clock of their own, which
// decides for itself how much time a wait stands for.
#pragma once

#include <span>

#include "hw/host/in_force.h"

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
  constexpr Clock() = default;
  ~Clock() = default;  // never deleted through the interface
};

// The clock of the host itself. It keeps nothing, so one stands for every
// run: the clock in force while no other is.
class SystemClock final : public Clock {
 public:
  constexpr SystemClock() = default;
  LocalTime local_now() override;
  double monotonic_seconds() override;
  void sleep_seconds(double seconds) override;
  void wait(std::span<Watch> watches, double max_seconds) override;
  void pause(std::span<Watch> hang_ups, double seconds) override;
};

// A clock of the program's making (a test's): in force from its making until
// it goes, when the one in force before is back.
class ClockInForce : public Clock, public InForce<ClockInForce> {};

// The clock in force: the ClockInForce made last that has not gone yet,
// else the system clock.
Clock& clock();

// What a wait found on the descriptors, by looking without blocking: the
// system clock's wait and a test's clock share it.
int look_at(std::span<Watch> watches, int timeout_ms);

}  // namespace hw
