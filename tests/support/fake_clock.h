// A clock for tests that moves only when told to. Its sleep moves it; its
// wait looks at the real descriptors without blocking and, when none is
// ready, lets the whole wait pass at once. Whatever should happen while the
// door waits (a scripted keyboard's next keys, the caller's side of a line)
// runs first, from the hook.
#pragma once

#include <functional>

#include "hw/host/clock.h"

namespace testing_support {

class FakeClock : public hw::ClockInForce {
 public:
  explicit FakeClock(hw::LocalTime start = {1992, 8, 25, 12, 0, 0}) : start_(start) {}
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  hw::LocalTime local_now() override;
  double monotonic_seconds() override { return elapsed_; }
  void sleep_seconds(double seconds) override { advance(seconds); }
  void wait(std::span<hw::Watch> watches, double max_seconds) override;
  // As the system clock's: nothing is typed meanwhile (the keyboard's hook
  // does not run), but a hang-up already on a descriptor ends it at once.
  // What should happen during the pause runs first, from its own hook.
  void pause(std::span<hw::Watch> hang_ups, double seconds) override;
  void while_pausing(std::function<void()> hook) { pause_hook_ = std::move(hook); }

  void advance(double seconds) { elapsed_ += seconds; }
  // The local time at the start, with the elapsed time back at 0.
  void start_at(hw::LocalTime start) {
    start_ = start;
    elapsed_ = 0;
  }
  // Runs at every wait, before the descriptors are looked at; true when it
  // gave the door something to take at once (keys), so no time passes.
  void while_waiting(std::function<bool()> hook) { hook_ = std::move(hook); }
  int waits() const { return waits_; }

 private:
  hw::LocalTime start_;
  double elapsed_ = 0;
  std::function<bool()> hook_;
  std::function<void()> pause_hook_;
  int waits_ = 0;
};

}  // namespace testing_support
