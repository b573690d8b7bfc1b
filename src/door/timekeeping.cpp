#include "door/timekeeping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "door/ansi.h"
#include "door/door_state.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/numbers.h"
#include "door/output.h"
#include "door/session.h"
#include "hw/console/console.h"
#include "hw/io/io.h"
#include "hw/io/wait.h"

namespace {

// Days in the year before the first of each month, minus one.
constexpr int kMonthDays[13] = {0, -1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333};
constexpr int64_t kSeconds1970To1980 = 315532800;
constexpr int kIdleLimitSeconds = 240;
constexpr int kWarningMinutes = 5;

// The clock and the credits are the call's (door/door_state.h).
TimeState& time_state() { return door_state().call.time; }

void start_door_clock() {
  TimeState::DoorClock& door_clock = time_state().door_clock;
  if (door_clock.started) return;
  hw::Clock& c = hw::clock();
  door_clock.started = true;
  door_clock.base = classic_reading(c.local_now());
  door_clock.monotonic_base = c.monotonic_seconds();
}

// Seconds since the door clock started, with their fraction.
double door_elapsed() {
  start_door_clock();
  return hw::clock().monotonic_seconds() - time_state().door_clock.monotonic_base;
}

}  // namespace

int32_t classic_reading(const hw::LocalTime& t) {
  int64_t y = t.year - 1980;
  int64_t days = y * 365 + t.day + kMonthDays[t.month];
  if (y % 4 == 0 && t.month > 2) ++days;
  int64_t leap_seconds = ((y + 3) / 4) * 86400;
  int64_t reading = days * 86400 + leap_seconds + t.hour * 3600 + t.minute * 60 + t.second + kSeconds1970To1980;
  // After January 2038 the 32-bit reading wraps, as it always would have;
  // only differences matter, and seconds_between takes them across the wrap.
  return static_cast<int32_t>(static_cast<uint32_t>(reading));
}

int32_t seconds_between(int32_t earlier, int32_t later) {
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

void start_call_clock() {
  std::optional<TimeState::CallClock>& kept_call_clock = time_state().kept_call_clock;
  if (!kept_call_clock) {
    session().start_seconds = GETTIME();
    session().start_clock = clock_hhmm();
    return;
  }
  session().start_seconds = kept_call_clock->start_seconds;
  session().start_clock = kept_call_clock->start_clock;
  session().time_adjust = kept_call_clock->time_adjust;
  session().time_warning = kept_call_clock->time_warning;
  kept_call_clock.reset();
}

int32_t GETTIME() {
  double elapsed = std::floor(door_elapsed());
  return static_cast<int32_t>(static_cast<uint32_t>(time_state().door_clock.base) + static_cast<uint32_t>(elapsed));
}

std::string clock_hhmm() {
  hw::LocalTime t = hw::clock().local_now();
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour % 100, t.minute % 100);
  return text;
}

// Sleeps to the moment the clock has moved on by the seconds asked for, so
// the pause lies between seconds - 1 and seconds, as with a polled clock.
// Nothing is read meanwhile, but a hang-up ends the pause as a lost carrier.
void WAIT(int16_t seconds) {
  if (seconds <= 0) return;
  send_what_waits(SendUntil::AllWritten);
  hw::refresh_view();
  double until = std::floor(door_elapsed()) + seconds;
  for (double now = door_elapsed(); now < until; now = door_elapsed()) hw::pause_seconds(until - now);
}

void time_check() {
  if (session().bbs_type == "LOCAL" || session().chat_active) return;
  if (!session().local_mode && session().time_warning == TimeWarning::NotArmed)
    session().time_warning = TimeWarning::Armed;
  session().clock_now = GETTIME();
  double used = seconds_between(session().start_seconds, session().clock_now) / 60.0;
  session().minutes_left = to_int16((session().minutes_granted + session().time_adjust) - used);
  if (session().minutes_left <= 0) {
    ansi_print(ansi::kBrightRed);
    SENDTEXT(session().expired_text);
    ansi_print(ansi::kBrightYellow);
    LEAVE();
  }
  // Once a run, in whatever colour is current, and not a line of the pager.
  if (session().minutes_left <= kWarningMinutes && session().time_warning == TimeWarning::Armed) {
    session().time_warning = TimeWarning::Given;
    door_message(session().warn_text);
  }
}

void idle_check() {
  if (session().bbs_type == "LOCAL") return;
  session().clock_now = GETTIME();
  if (seconds_between(session().last_key_seconds, session().clock_now) > kIdleLimitSeconds) {
    ansi_print(ansi::kBrightRed);
    color_print(session().crlf + session().crlf + "No response in 4 minutes...", kBell, kEndLine);
    ansi_print(ansi::kBrightYellow);
    WAIT(2);
    LEAVE();
  }
  time_check();
}

void TIMCRED(int16_t flag) {
  std::vector<TimeState::Credit>& credits = time_state().credits;
  if (flag == 1) {
    credits.push_back(TimeState::Credit{GETTIME(), 0});
    return;
  }
  // An end without a start has nothing to give back.
  if (credits.empty()) return;
  TimeState::Credit c = credits.back();
  credits.pop_back();
  // The minutes of periods inside this one are already back; this period
  // gives back its whole time as if they had not been, so nothing counts twice.
  int16_t before = session().time_adjust;
  double minutes = seconds_between(c.start, GETTIME()) / 60.0;
  session().time_adjust = to_int16((before - c.minutes_given_inside) + minutes);
  if (!credits.empty())
    credits.back().minutes_given_inside += session().time_adjust - before + c.minutes_given_inside;
  time_check();
}
