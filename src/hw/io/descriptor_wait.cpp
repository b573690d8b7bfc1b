#include "hw/io/descriptor_wait.h"

#include "hw/console/console.h"
#include "hw/host/clock.h"
#include "hw/host/signals.h"

namespace hw {

void wait_for_keyboard_or(int fd, bool writable, double max_seconds) {
  Watch watches[4] = {{fd, true, writable},
                      {keyboard().wait_fd(), true},
                      {signal_wake_fd(), true},
                      {view_stalled_fd(), false, true}};
  clock().wait(watches, max_seconds);
}

}  // namespace hw
