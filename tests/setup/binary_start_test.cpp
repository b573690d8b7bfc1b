// The real program started the way a BBS starts it: DALVANE names the
// configuration in a temporary door directory, DOOR.SYS puts the caller on
// COM3 (a pty the test plays the caller on), and STATUS asks for the report.
// The program runs under a tmux server of the test's own, so the report is
// read from the sysop's screen as tmux shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/pty_caller.h"
#include "setup/drop_files.h"
#include "support/door_harness.h"
#include "support/door_process.h"
#include "support/tmux_pane.h"

namespace {

using namespace setup_testing;
using testing_support::DoorProcess;
using testing_support::DoorStart;
using testing_support::DoorTerminal;
using testing_support::PtyCaller;
using testing_support::TempDoor;
using testing_support::have_tmux;
using testing_support::TmuxPane;

TEST(BinaryStartTest, ReportOnTheLocalScreenMatchesTheConfiguration) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TempDoor door;
  door.install_sample_questions();
  PtyCaller caller;
  door.write("DALVANE.INI", joined({"REM The door system's configuration", "BBS NAME=Showbiz Board", "BBS TYPE=PCB",
                                    "NODES=2", "NODE1=" + door.path("DOOR.SYS"), "NODE2=" + door.path("CHAIN.TXT"),
                                    "COMPORT3 IRQ=5 BASE=02E8", "COMPORT3 DEVICE=" + caller.slave_path(),
                                    "NODE1 LOCK=LOCKED", "NODE1 BAUD=19200", "trovell game over=5",
                                    "trovell editor level=200"}));
  door.write("DOOR.SYS", joined(edited("DOOR.SYS", {{1, "COM3:"}, {2, "14400"}, {4, "1"}})));

  DoorStart how{{"NODE=1", "STATUS"}, door.ini_path(), -1, -1, "", "", {"ASAN_OPTIONS=detect_leaks=0"}};
  how.terminal = DoorTerminal::tmux;
  how.pane = TmuxPane::Options{"screen", 80, 25, true, 0};
  DoorProcess program;
  ASSERT_TRUE(program.start(how));
  const TmuxPane& pane = program.pane();
  // The report stays five seconds before the game goes on.
  std::string screen = pane.wait_for("Color mode is", 30);
  std::string expected = "Door              : Trovell Quiz\n"
                         "Dalvane Directory : " + door.dir() + "\n"
                         "BBS Drop File     : " + door.path("DOOR.SYS") + "\n"
                         "BBS Type          : PCB\n"
                         "BBS Name          : Showbiz Board\n"
                         "\n"
                         "There are 2 nodes in the system. This is node 1.\n"
                         "This door is running on com port 3 at 19200 baud. (Comport LOCKED)\n"
                         "Remote modem is connected at 14400 .\n"
                         "The port IRQ is 5 , the port base address is2E8\n"
                         "The port device is " + caller.slave_path() + "\n"
                         "Color mode is on.\n";
  EXPECT_EQ(screen.substr(0, expected.size()), expected) << screen;

  // The caller hangs up and the door ends on its own.
  caller.hang_up();
  std::string after = pane.wait_for("Lost Carrier", 30);
  EXPECT_NE(after.find("* Lost Carrier *"), std::string::npos) << after;
}

}  // namespace
