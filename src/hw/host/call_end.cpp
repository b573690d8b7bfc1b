#include "hw/host/call_end.h"

#include "hw/host/errors.h"

namespace hw {
namespace {

// The door's exit routine, installed once at start-up. A plain pointer, not
// part of a run's objects: the lost-carrier exit is the program's, and a
// restarted run keeps it.
void (*lost_carrier_exit)() = nullptr;

}  // namespace

void set_lost_carrier_exit(void (*exit)()) { lost_carrier_exit = exit; }

void lost_carrier() {
  if (lost_carrier_exit) lost_carrier_exit();
  throw ProgramEnd{};
}

}  // namespace hw
