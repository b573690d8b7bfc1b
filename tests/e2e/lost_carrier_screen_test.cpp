// The whole program in this process, remote on a pty, so that the local
// screen can be read when the line drops in the middle of a quiz.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "door/session.h"
#include "e2e/remote_door.h"
#include "hw/console/console.h"
#include "hw/host/signals.h"
#include "hw/line/comm.h"
#include "support/door_harness.h"
#include "support/pty_caller.h"

namespace {

using namespace testing_support;

struct DropCase {
  const char* name;
  std::function<void(PtyCaller&)> drop;
};

TEST(LostCarrierScreen, ALineDroppedMidQuizTellsTheSysopAndKeepsTheFiles) {
  const DropCase cases[] = {
      {"the caller hangs up", [](PtyCaller& c) { c.hang_up(); }},
      {"SIGHUP", [](PtyCaller&) { ::raise(SIGHUP); }},
      {"SIGTERM", [](PtyCaller&) { ::raise(SIGTERM); }},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDoor door;
    PtyCaller caller;
    write_remote_door(door, caller.slave_path());
    DoorHarness h;
    std::string scores_before;
    bool asked_to_play = false, dropped = false;
    int idles = 0;
    // The caller's side, played each time the door waits for a key.
    h.keys.set_idle_action([&] {
      usleep(2000);  // lets the bytes cross the pty
      if (++idles > 2000 || dropped) return;
      std::string saw = caller.received();
      if (!asked_to_play && saw.find(" =[> ") != std::string::npos) {
        scores_before = door.read("TROVELL/TROVELL.SCR");
        caller.send("P\r");
        asked_to_play = true;
      } else if (asked_to_play && saw.find(block_mask(kTitle)) != std::string::npos) {
        c.drop(caller);
        dropped = true;
      }
    });
    EXPECT_EQ(h.run({"NODE=1"}, door.ini_path()), 0);
    EXPECT_TRUE(dropped) << "the quiz was reached";
    EXPECT_TRUE(h.screen_contains("* Lost Carrier *")) << h.screen_text();
    EXPECT_EQ(session().local_mode, 1);
    EXPECT_FALSE(hw::comm_is_open());
    EXPECT_EQ(door.read("TROVELL/TROVELL.SCR"), scores_before);
    EXPECT_EQ(caller.received().find("Lost Carrier"), std::string::npos);
    hw::clear_hangup();
  }
}

}  // namespace
