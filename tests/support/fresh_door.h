// A program that has just started, around one test: a new run of the door
// (game/run.h), and what outlives a run as a new program has it: no line and
// no lost-carrier handler, a file table and a console of its own (a fresh
// local screen with no local flag, no local keyboard), the system clock, no
// hang-up pending. Undone when the test ends, so that nothing one test leaves
// behind reaches the next. A FreshDoor made inside another's lifetime stands
// in for it until it goes.
//
// Declare it before a fixture's other members: it is then made first and
// undone last, after the members that stood in for the keyboard or the clock.
#pragma once

#include <optional>

#include "game/run.h"
#include "hw/console/console.h"
#include "hw/host/files.h"
#include "hw/line/comm.h"

namespace testing_support {

class FreshDoor {
 public:
  explicit FreshDoor(const RunChoices& choices = {});
  ~FreshDoor();
  FreshDoor(const FreshDoor&) = delete;
  FreshDoor& operator=(const FreshDoor&) = delete;

  Run& run() { return *run_; }
  // A new run in place of the last, with no file open, as the restart after
  // the editor makes one (but of a new call).
  Run& new_run(const RunChoices& choices = {});
  // Where run_door makes its runs: the last one stays for the test to read.
  std::optional<Run>& runs() { return run_; }

  // Lets go of what the program holds of a test's own objects (the clock,
  // the line): for a fixture whose members they are, before they go.
  static void let_go_of_test_parts();

 private:
  hw::FileTable files_;
  hw::Console console_;
  hw::CommDriver line_driver_;  // no line yet: the test's own driver, on top of the program's
  std::optional<Run> run_;
};

}  // namespace testing_support
