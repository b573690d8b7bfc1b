#include "support/fresh_door.h"

#include "door/input.h"
#include "door/timekeeping.h"
#include "game/game.h"
#include "hw/host/clock.h"
#include "hw/host/signals.h"
#include "hw/line/comm.h"

namespace testing_support {

void FreshDoor::reset() {
  // First what points at the test's own objects, which may be gone already.
  hw::comm_set_carrier_handler(nullptr);
  hw::clear_hangup();
  reset_door_clock();
  forget_caller_keys();
  reset_run();
}

}  // namespace testing_support
