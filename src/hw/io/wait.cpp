#include "hw/io/wait.h"

#include "hw/console/console.h"
#include "hw/host/clock.h"
#include "hw/host/signals.h"
#include "hw/line/comm.h"

namespace hw {
namespace {

// A dropped line or a hang-up signal ends the door while it waits, not only
// at its next send or take, so a silent caller who hung up is let go at once.
void end_if_line_gone() {
  if (hangup_requested() || comm_carrier_lost()) comm_lost_carrier();
}

// Input the door already holds: a wait would not wake for it.
bool input_held() { return keyboard().held() != 0 || comm_buffered() > 0; }

int line_fd() { return comm_is_open() ? comm_line()->fd() : -1; }

// What the wait found on the line; the other descriptors only wake it.
void learn(const Watch& line) {
  if (comm_is_open()) comm_saw(line);
  keyboard_may_have_key();
  end_if_line_gone();
}

}  // namespace

void wait_for_input(double max_seconds) {
  comm_flush();
  refresh_view();
  // A line without a descriptor (one in memory) cannot wake the wait: what
  // it holds is taken before waiting.
  if (comm_is_open() && line_fd() < 0 && comm_buffered() == 0) comm_fill();
  end_if_line_gone();
  if (input_held()) return;
  Watch watches[4] = {{line_fd(), true},
                      {keyboard().wait_fd(), true},
                      {signal_wake_fd(), true},
                      {view_stalled_fd(), false, true}};
  clock().wait(watches, max_seconds);
  learn(watches[0]);
}

void wait_to_send() {
  refresh_view();
  int fd = comm_is_open() ? comm_line()->output_fd() : -1;
  Watch watches[3] = {{fd, false, true}, {keyboard().wait_fd(), true}, {signal_wake_fd(), true}};
  double before = clock().monotonic_seconds();
  clock().wait(watches, 1.0);
  keyboard_may_have_key();
  comm_waited_to_send(clock().monotonic_seconds() - before, watches[0]);
}

void pause_seconds(double seconds) {
  comm_flush();
  // In slices of at most a second, each a wait on the line for its hang-up
  // alone (what the caller types meanwhile waits, unread), so a caller who
  // hangs up during the pause, the exit banner's included, is let go at
  // once; a signal cuts a slice short.
  for (double until = clock().monotonic_seconds() + seconds;;) {
    end_if_line_gone();
    double left = until - clock().monotonic_seconds();
    if (left <= 0) return;
    double slice = left < 1.0 ? left : 1.0;
    if (line_fd() < 0) {
      clock().sleep_seconds(slice);
      continue;
    }
    Watch line[1] = {{line_fd()}};
    clock().pause(line, slice);
    if (line[0].hung_up) comm_saw(line[0]);
  }
}

}  // namespace hw
