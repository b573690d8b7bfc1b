// The start-up with the drop file named on the command line (DROPFILE=), and
// the player's name where a drop file carries both an alias and a real name:
// real files in a temporary door directory, the whole start-up run.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "door/session.h"
#include "game/game.h"
#include "hw/host/errors.h"
#include "hw/line/comm.h"
#include "setup/drop_files.h"
#include "setup/initdoor.h"
#include "support/door_harness.h"
#include "support/start_up_outcome.h"

namespace {

using namespace setup_testing;
using testing_support::DoorHarness;
using testing_support::TempDoor;

class DropfileSwitch : public ::testing::Test {
 protected:
  DropfileSwitch() { harness.keys.set_idle_action([] {}); }
  ~DropfileSwitch() override { line_driver.reset(); }

  // A board with one node whose NODE1= names another file than the one the
  // command line gives.
  void ini(const std::string& more = "") {
    door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" +
                                  door.path("NODE1/DOOR.SYS") + "\r\n" + more);
  }

  std::string start(const std::string& command) {
    setenv("DALVANE", door.ini_path().c_str(), 1);
    return testing_support::start_up_outcome(harness.fresh, command, "Trovell Quiz");
  }

  TempDoor door;
  DoorHarness harness;
  std::optional<hw::CommDriver> line_driver{std::in_place};
};

// DOOR.SYS for a caller at the board's keyboard, so no line is opened.
std::string local_door_sys(const std::map<int, std::string>& more = {}) {
  std::map<int, std::string> edits{{1, "COM0:"}, {2, "0"}, {4, "7"}};
  edits.insert(more.begin(), more.end());
  return joined(edited("DOOR.SYS", edits));
}

TEST_F(DropfileSwitch, NamesTheDropFileWhateverTheNodesLineSays) {
  struct Case {
    const char* name;
    std::string file;  // as the board writes it
    std::string text;
    std::string first_name;
  } cases[] = {
      {"DOOR.SYS in lower case", "door.sys", local_door_sys(), "John"},
      {"DOOR32.SYS", "door32.sys", joined(edited("DOOR32.SYS", {{1, "0"}, {2, "-1"}})), "John"},
      {"CHAIN.TXT in mixed case", "Chain.Txt", joined(edited("CHAIN.TXT", {{21, "0"}})), "John"},
      {"a DORINFO file in lower case", "dorinfo3.def", joined(edited("DORINFO1.DEF", {{4, "COM0"}})), "John"},
  };
  ini();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door.write(c.file, c.text);
    // Node 9 of a one-node board: the board numbers its nodes, not DALVANE.INI.
    ASSERT_EQ(start("NODE=9 DROPFILE=" + door.path(c.file)), "returned");
    EXPECT_EQ(session().first_name, c.first_name);
    EXPECT_EQ(session().drop_dir + "/", door.dir());
    EXPECT_EQ(session().local_mode, 1);
  }
}

TEST_F(DropfileSwitch, ThePathKeepsItsCaseAndIsNoOtherSwitch) {
  // A directory named local must not make the session a LOCAL one.
  ini();
  door.write("local/Door.Sys", local_door_sys());
  ASSERT_EQ(start("DROPFILE=" + door.path("local/Door.Sys") + " node=3"), "returned");
  EXPECT_EQ(session().bbs_type, "PCB");
  EXPECT_EQ(session().first_name, "John");
  EXPECT_EQ(session().node_number, 7) << "the drop file's node, as ever";
}

TEST_F(DropfileSwitch, FailuresNameTheCommandLine) {
  ini();
  EXPECT_EQ(start("NODE=1 DROPFILE=" + door.path("gone/door.sys")), "ended");
  EXPECT_TRUE(harness.screen_contains("Could Not Read " + door.path("gone/door.sys")));
  // The path runs on past the screen's edge.
  EXPECT_TRUE(harness.screen_contains("Please check the door's command line: DROPFILE=/")) << harness.screen_text();
  door.write("exitinfo.bbs", "x\r\n");
  EXPECT_EQ(start("NODE=1 DROPFILE=" + door.path("exitinfo.bbs")), "ended");
  EXPECT_TRUE(harness.screen_contains("Configuration Error.  Check the door's command line: DROPFILE=/"))
      << harness.screen_text();
}

TEST_F(DropfileSwitch, NodeZeroIsStillUnknown) {
  ini();
  door.write("door.sys", local_door_sys());
  EXPECT_EQ(start("NODE=0 DROPFILE=" + door.path("door.sys")), "ended");
  EXPECT_TRUE(harness.screen_contains("Can't find node 0."));
}

// One caller, two names: the top ten must show the same one whichever drop
// file the board wrote, and an alias board must not publish real names.
TEST_F(DropfileSwitch, ThePlayersNameIsTheAliasUnlessTheSysopAsksForRealNames) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    std::string alias_name;  // user_name by default
    std::string real_name;   // with PLAYER NAME=REAL
  } cases[] = {
      {"DOOR32.SYS line 7", "door32.sys", joined(edited("DOOR32.SYS", {{1, "0"}, {7, "Johnny B"}})), "Johnny B",
       "JOHN SMITH"},
      {"CHAIN.TXT line 2", "chain.txt", joined(edited("CHAIN.TXT", {{2, "JSMITH"}, {21, "0"}})), "JSMITH",
       "JOHN SMITH"},
      {"DOOR.SYS line 36", "door.sys", local_door_sys({{36, "THE DUKE"}}), "THE DUKE", "JOHN SMITH"},
      {"DOOR.SYS without an alias", "door.sys", local_door_sys(), "JOHN SMITH", "JOHN SMITH"},
      {"DOOR.SYS of 31 lines", "door.sys", joined(edited("DOOR31.SYS", {{1, "COM0:"}, {2, "0"}})), "JOHN SMITH",
       "JOHN SMITH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door.write(c.file, c.text);
    std::string command = "NODE=1 DROPFILE=" + door.path(c.file);
    for (std::string key : {"", "REM PLAYER NAME=REAL\r\n", "player name=alias\r\n"}) {
      ini(key);
      ASSERT_EQ(start(command), "returned") << key;
      EXPECT_EQ(session().user_name, c.alias_name) << key;
    }
    for (std::string key : {"PLAYER NAME=REAL\r\n", "Player Name=Real name\r\n"}) {
      ini(key);
      ASSERT_EQ(start(command), "returned") << key;
      EXPECT_EQ(session().user_name, c.real_name) << key;
      EXPECT_EQ(session().first_name, "John");
      EXPECT_EQ(session().last_name, "Smith");
    }
  }
}

}  // namespace
