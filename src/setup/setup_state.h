// The start-up's part of a run (game/run.h), in force as the run's door
// state is (hw/host/in_force.h): what initialize learns that the door needs
// again when it cannot start.
#pragma once

#include "hw/host/in_force.h"
#include "setup/dropfiles.h"
#include "setup/switches.h"

// How a caller can be told that the door cannot start: the command line's
// line, or the one the drop file hands over, whether or not it is open yet.
struct CallerReach {
  Switches switches;
  HandedLine handed;
};

class SetupState : public hw::InForce<SetupState> {
 public:
  CallerReach reach;
};
inline SetupState& setup_state() { return SetupState::in_force(); }
