#include "support/fake_clock.h"

#include <cmath>
#include <ctime>

namespace testing_support {

hw::LocalTime FakeClock::local_now() {
  std::tm tm{};
  tm.tm_year = start_.year - 1900;
  tm.tm_mon = start_.month - 1;
  tm.tm_mday = start_.day;
  tm.tm_hour = start_.hour;
  tm.tm_min = start_.minute;
  tm.tm_sec = start_.second + static_cast<int>(std::floor(elapsed_));
  timegm(&tm);  // normalises the fields without any time zone
  return hw::LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// A descriptor already ready ends a real wait before any time passes; so it
// does here.
void FakeClock::wait(std::span<hw::Watch> watches, double max_seconds) {
  ++waits_;
  for (hw::Watch& w : watches) w.readable = w.writable = w.hung_up = false;
  if (hook_ && hook_()) return;
  if (hw::look_at(watches, 0) > 0) return;
  advance(max_seconds);
}

void FakeClock::pause(std::span<hw::Watch> hang_ups, double seconds) {
  for (hw::Watch& w : hang_ups) w.input = w.output = false;
  if (pause_hook_) pause_hook_();
  if (hw::look_at(hang_ups, 0) > 0) return;
  advance(seconds);
}

}  // namespace testing_support
