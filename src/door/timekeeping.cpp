#include "door/timekeeping.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "door/exits.h"
#include "door/numbers.h"
#include "door/output.h"
#include "hw/console.h"
#include "setup/session.h"

namespace {

// Days in the year before the first of each month, minus one.
constexpr int kMonthDays[13] = {0, -1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333};
constexpr int32_t kSeconds1970To1980 = 315532800;
constexpr int kIdleLimitSeconds = 240;
constexpr int kWarningMinutes = 5;

struct DoorClock {
  bool started = false;
  int32_t base = 0;
  double monotonic_base = 0;
};
DoorClock door_clock;

// Credit periods nest: a DOS shell opened inside a chat gives back its own
// minutes, and the chat gives back the rest of its time, so the caller gets
// back exactly the time both took.
struct Credit {
  int32_t start;
  int32_t credited_inside;
};
std::vector<Credit> credits;

}  // namespace

int32_t classic_reading(const hw::LocalTime& t) {
  int64_t y = t.year - 1980;
  int64_t days = y * 365 + t.day + kMonthDays[t.month];
  if (y % 4 == 0 && t.month > 2) ++days;
  int64_t leap_seconds = ((y + 3) / 4) * 86400;
  int64_t reading = days * 86400 + leap_seconds + t.hour * 3600 + t.minute * 60 + t.second + kSeconds1970To1980;
  return static_cast<int32_t>(reading);
}

void reset_door_clock() {
  door_clock = DoorClock{};
  credits.clear();
}

int32_t GETTIME() {
  hw::Clock& c = hw::clock();
  if (!door_clock.started) {
    door_clock.started = true;
    door_clock.base = classic_reading(c.local_now());
    door_clock.monotonic_base = c.monotonic_seconds();
  }
  double elapsed = std::floor(c.monotonic_seconds() - door_clock.monotonic_base);
  return static_cast<int32_t>(door_clock.base + static_cast<int64_t>(elapsed));
}

std::string clock_hhmm() {
  hw::LocalTime t = hw::clock().local_now();
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour % 100, t.minute % 100);
  return text;
}

void WAIT(int16_t seconds) {
  if (seconds <= 0) return;
  hw::refresh_view();
  int32_t start = GETTIME();
  while (GETTIME() - start < seconds) hw::clock().sleep_seconds(seconds - (GETTIME() - start));
}

void time_check() {
  if (session.bbs_type == "LOCAL" || session.chat_active == 1) return;
  if (session.local_mode != 1 && session.time_warning == 0) session.time_warning = 1;
  session.clock_now = GETTIME();
  double left = (session.minutes_granted + session.time_adjust) - (session.clock_now - session.start_seconds) / 60.0;
  session.minutes_left = to_int16(left);
  if (session.minutes_left <= 0) {
    ansi_print("\x1b[0;1;31m");
    SENDTEXT(session.expired_text);
    ansi_print("\x1b[0;1;33m");
    LEAVE();
  }
  if (session.minutes_left <= kWarningMinutes && session.time_warning == 1) {
    session.time_warning = 2;
    SENDTEXT(session.warn_text);
  }
}

void idle_check() {
  if (session.bbs_type == "LOCAL") return;
  session.clock_now = GETTIME();
  if (session.clock_now - session.last_key_seconds > kIdleLimitSeconds) {
    ansi_print("\x1b[0;1;31m");
    color_print(session.crlf + session.crlf + "No response in 4 minutes...", 1, 1);
    ansi_print("\x1b[0;1;33m");
    WAIT(2);
    LEAVE();
  }
  time_check();
}

void TIMCRED(int16_t flag) {
  if (flag == 1) {
    credits.push_back(Credit{GETTIME(), 0});
    return;
  }
  if (credits.empty()) return;
  Credit c = credits.back();
  credits.pop_back();
  int32_t took = GETTIME() - c.start;
  if (!credits.empty()) credits.back().credited_inside += took;
  session.time_adjust = to_int16(session.time_adjust + (took - c.credited_inside) / 60.0);
  time_check();
}
