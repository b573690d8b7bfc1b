// The door's start-up run in the test's own process, as the program's entry
// runs it, told in a word the tests compare.
#pragma once

#include <string>

#include "door/session.h"
#include "game/game.h"
#include "game/run.h"
#include "hw/host/errors.h"
#include "setup/initdoor.h"
#include "setup/switches.h"
#include "support/fresh_door.h"

namespace testing_support {

// In a new run of the test's door with the door's title set, the start-up
// on the command line: "returned"; "ended" when it ended as a door that could not start
// (exit status 1), else "ended with <status>"; "error <number>", with
// " at set-up" when the error ended the start-up.
inline std::string start_up_outcome(FreshDoor& fresh, const std::string& command, const std::string& door_title) {
  fresh.new_run();
  session().door_title = door_title;
  try {
    initialize(read_switches(command));
    return "returned";
  } catch (ProgramEnd& e) {
    return e.exit_status == kExitSetupFailed ? "ended" : "ended with " + std::to_string(e.exit_status);
  } catch (RunTimeError& e) {
    return "error " + std::to_string(e.number) + (e.exit_status == kExitSetupFailed ? " at set-up" : "");
  }
}

}  // namespace testing_support
