// A program that has just started, around one test. The run's state as the
// restart leaves it (reset_run), and what outlives a restart besides: no
// line and no lost-carrier handler, a file table and a console of its own
// (a fresh local screen with no local flag, no local keyboard), the system
// clock, the door clock not started, no hang-up pending. Made again when the
// test ends, so that nothing one test leaves behind reaches the next. (A test
// that fixes the shuffle's seed puts it back itself.)
//
// Declare it before a fixture's other members: it is then made first and
// undone last, after the members that stood in for the keyboard or the clock.
#pragma once

#include "hw/console/console.h"
#include "hw/host/files.h"
#include "hw/line/comm.h"

namespace testing_support {

class FreshDoor {
 public:
  FreshDoor() { reset(); }
  ~FreshDoor() { reset(); }
  FreshDoor(const FreshDoor&) = delete;
  FreshDoor& operator=(const FreshDoor&) = delete;

  static void reset();

 private:
  hw::FileTable files_;
  hw::Console console_;
  hw::CommDriver line_driver_;  // no line yet: the test's own driver, on top of the program's
};

}  // namespace testing_support
