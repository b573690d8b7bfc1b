// One run of the door: one pass of the program from its entry to its end, or
// to the restart after the editor. A Run owns the state of every layer for
// its pass, and each part is in force while the Run lives (hw/host/in_force.h):
//
//   door   DoorState   the session record, the caller's keys, the door's and
//                      the call's clocks, the status line's clock, ...
//                      (door/door_state.h)
//   quiz   QuizState   the game record and the question file opened
//                      (quizdb/game_state.h)
//   setup  SetupState  how a caller the door cannot serve is reached
//                      (setup/setup_state.h)
//   and the game's own: the quiz's shuffle and whether the sysop has been
//   told what the door may not write.
//
// Each layer's part is declared in that layer's folder, since no lower
// folder may include game/: the door's routines reach DoorState, the quiz's
// QuizState, without knowing the Run around them.
//
// run_door makes a Run for each pass. The restart after the editor makes the
// next one from what the run before hands on (RunCall): the call's clock, the
// sysop's changes to the caller's time, the five-minute warning's state, the
// caller's keys not yet taken, and the note the sysop has had. Nothing else
// of a pass reaches the next. A test makes its own runs
// (tests/support/fresh_door.h); inside a GoogleTest body, where Run names the
// test's own Run(), the class is ::Run.
#pragma once

#include <optional>
#include <random>

#include "door/door_state.h"
#include "hw/host/in_force.h"
#include "quizdb/game_state.h"
#include "setup/setup_state.h"
#include "setup/switches.h"

// What whoever starts the door chooses for all its runs (a test does).
struct RunChoices {
  unsigned shuffle_seed = 0;                      // 0: seconds since midnight, as always
  const ShellTerminal* shell_terminal = nullptr;  // nullptr: the door's own terminal
};

// What the restart after the editor hands from one run to the next.
struct RunCall {
  DoorCall door;
  bool told_what_cannot_be_written = false;
};

class Run : public hw::InForce<Run> {
 public:
  explicit Run(const RunChoices& choices = {}, RunCall call = {});

  // What the next run takes over, moved out of this one.
  RunCall hand_on();

  const RunChoices choices;
  DoorState door;
  QuizState quiz;
  SetupState setup;
  // The sysop has been told that the door may not write its score table or
  // its error log: once a call, at the start (game/game.cpp).
  bool told_what_cannot_be_written;
  std::mt19937 shuffle;  // game/play.cpp
};

// Runs the door with the switches of its command line; returns the exit
// code. Each pass is a new Run made in `run`, where the last one stays, in
// force, until `run` is emptied or goes (a test reads what it left).
int run_door(const Switches& switches, std::optional<Run>& run, const RunChoices& choices = {});
