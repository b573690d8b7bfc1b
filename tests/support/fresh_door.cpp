#include "support/fresh_door.h"

#include "hw/host/clock.h"
#include "hw/host/signals.h"
#include "hw/line/comm.h"

namespace testing_support {

FreshDoor::FreshDoor(const RunChoices& choices) {
  let_go_of_test_parts();
  run_.emplace(choices);
}

FreshDoor::~FreshDoor() {
  let_go_of_test_parts();
  run_.reset();
}

Run& FreshDoor::new_run(const RunChoices& choices) {
  run_.reset();
  hw::close_all_files();
  return run_.emplace(choices);
}

void FreshDoor::let_go_of_test_parts() {
  // First what points at the test's own objects, which may be gone already.
  hw::comm_set_carrier_handler(nullptr);
  hw::clear_hangup();
}

}  // namespace testing_support
