#include "hw/host/clock.h"

#include <poll.h>

#include <cerrno>
#include <cmath>
#include <ctime>

#include "hw/host/signals.h"

namespace hw {
namespace {

constexpr int kMostWatches = 8;

// The host's clock, for every run: it keeps nothing, so it is a constant.
constexpr SystemClock system_clock;

}  // namespace

// The system clock is constant only in that it keeps nothing: none of its
// calls changes it.
Clock& clock() {
  ClockInForce* made = ClockInForce::in_force_or_null();
  if (made) return *made;
  return const_cast<SystemClock&>(system_clock);
}

LocalTime SystemClock::local_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The coarse clock (a few milliseconds' resolution) is read without touching
// the hardware clock: the door reads it at every pass of the key poll, and
// needs no finer time than that.
double SystemClock::monotonic_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void SystemClock::sleep_seconds(double seconds) {
  if (seconds <= 0) return;
  timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
  // Other signals (a resized terminal) do not cut the sleep short.
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR && !hangup_requested()) {
  }
}

void SystemClock::wait(std::span<Watch> watches, double max_seconds) {
  look_at(watches, max_seconds <= 0 ? 0 : static_cast<int>(std::lround(max_seconds * 1000)));
}

void SystemClock::pause(std::span<Watch> hang_ups, double seconds) {
  for (Watch& w : hang_ups) w.input = w.output = false;
  wait(hang_ups, seconds);
}

// A signal ends the poll early (EINTR): the waits' callers look at the
// hang-up flag then, and a wait cut short is only a shorter wait.
int look_at(std::span<Watch> watches, int timeout_ms) {
  pollfd fds[kMostWatches];
  nfds_t n = 0;
  for (Watch& w : watches) {
    w.readable = w.writable = w.hung_up = false;
    if (n == kMostWatches) break;
    // A hang-up is always reported; POLLRDHUP adds a socket whose far end
    // has closed. A descriptor of -1 is passed over by poll itself.
    short events = static_cast<short>(POLLRDHUP | (w.input ? POLLIN : 0) | (w.output ? POLLOUT : 0));
    fds[n++] = {w.fd, events, 0};
  }
  int got = ::poll(fds, n, timeout_ms);
  if (got <= 0) return 0;
  for (nfds_t i = 0; i < n; ++i) {
    Watch& w = watches[i];
    w.readable = (fds[i].revents & POLLIN) != 0;
    w.writable = (fds[i].revents & POLLOUT) != 0;
    w.hung_up = (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
  }
  return got;
}

}  // namespace hw
