#include "hw/wait.h"

#include <poll.h>

#include <cmath>

#include "hw/clock.h"
#include "hw/comm.h"
#include "hw/console.h"
#include "hw/signals.h"

namespace hw {

void wait_for_input(double max_seconds) {
  refresh_view();
  if (keyboard().peek() != 0) return;
  if (comm_is_open()) {
    if (hangup_requested() || !comm_line()->carrier()) {
      COMGET();  // takes the lost-carrier exit
      return;
    }
    comm_fill();
    if (comm_buffered() > 0) return;
  }
  keyboard().on_idle();
  if (keyboard().peek() != 0) return;

  pollfd fds[3];
  int n = 0;
  if (keyboard().wait_fd() >= 0) fds[n++] = {keyboard().wait_fd(), POLLIN, 0};
  if (comm_is_open() && comm_line()->fd() >= 0) fds[n++] = {comm_line()->fd(), POLLIN, 0};
  if (signal_wake_fd() >= 0) fds[n++] = {signal_wake_fd(), POLLIN, 0};
  bool real_clock = dynamic_cast<FakeClock*>(&clock()) == nullptr;
  if (n == 0 || !real_clock) {
    if (n > 0) ::poll(fds, n, 0);
    clock().sleep_seconds(max_seconds);
    return;
  }
  ::poll(fds, n, static_cast<int>(std::lround(max_seconds * 1000)));
}

}  // namespace hw
