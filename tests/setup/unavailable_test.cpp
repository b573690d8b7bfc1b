// A door that cannot start for its caller: the caller is told why in one
// plain line on the line the board gave, the board gets the caller back at
// once, and the report reaches the sysop. The whole program runs on the fake
// clock, with the caller on one end of a socket pair.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "hw/host/errors.h"
#include "setup/drop_files.h"
#include "support/door_harness.h"
#include "support/fd_text.h"

namespace {

using namespace setup_testing;
using testing_support::DoorHarness;
using testing_support::TempDoor;

// Everything the door sent until it let go of its end.
std::string read_all(int fd) { return testing_support::read_until_quiet(fd, 5000); }

struct Unavailable {
  const char* name;
  std::string ini_more;  // after a one-node board whose NODE1= names DOOR.SYS
  std::string switches;
  int door_sys_lines;    // 0: no DOOR.SYS at all
  std::string caller_line;
  std::string logged;    // in ERROR.LOG
  int status;
  bool questions = true;  // the question file is there
};

class DoorUnavailable : public ::testing::TestWithParam<Unavailable> {};

TEST_P(DoorUnavailable, TellsTheCallerWhyAndEndsAtOnce) {
  const Unavailable& c = GetParam();
  TempDoor door;
  door.write("DALVANE.INI", "BBS NAME=Test Board\r\nNODES=1\r\nNODE1=" + door.path("DOOR.SYS") + "\r\n" + c.ini_more);
  if (c.door_sys_lines > 0) {
    std::vector<std::string> lines = edited("DOOR.SYS", {{1, "COM0:"}});
    lines.resize(static_cast<size_t>(c.door_sys_lines));
    door.write("DOOR.SYS", joined(lines));
  }
  if (c.questions)
    door.write_questions({testing_support::question("SAM SPADE", "HUMPHREY BOGART", "THE MALTESE FALCON", "M")});
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  DoorHarness h;
  h.keys.set_idle_action([] {});
  int status = h.run({"SOCKET=" + std::to_string(sv[0]) + " NOTELNET " + c.switches}, door.ini_path());
  ::close(sv[0]);
  EXPECT_EQ(status, c.status);
  // Before the question file's check the line is open, and the screen was
  // cleared; before that nothing else reached the caller.
  std::string got = read_all(sv[1]);
  std::string line = "\r\nSorry, the Trovell Quiz is not available now: " + c.caller_line + ".\r\n";
  if (c.questions)
    EXPECT_EQ(got, line);
  else
    EXPECT_TRUE(got.ends_with(line)) << got;
  ::close(sv[1]);
  // No pause for a screen nobody reads: the caller is back at the board.
  EXPECT_LT(h.clock.monotonic_seconds(), 1.0);
  std::string log = door.read("ERROR.LOG");
  EXPECT_NE(log.find(c.logged), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoorUnavailable,
    ::testing::Values(
        Unavailable{"an_unknown_node", "", "NODE=7", 52, "node 7 is not set up for it",
                    "Can't find node 7. There are 1 nodes in the system.", kExitSetupFailed},
        Unavailable{"no_drop_file", "", "NODE=1", 0, "the board's drop file for it cannot be read",
                    "Could Not Read ", kExitSetupFailed},
        Unavailable{"no_board_name", "BBS NAME=\r\n", "NODE=1", 52, "its set-up is not finished",
                    "BBS Name Not found!", kExitSetupFailed},
        Unavailable{"an_unknown_character_set", "", "NODE=1 CHARSET=KOI8", 52, "its command line has an error",
                    "CHARSET=KOI8 is not known", kExitSetupFailed},
        Unavailable{"a_short_drop_file", "", "NODE=1", 20, "an error stopped it while starting",
                    "occured in program subroutine [ read.doorsys ]", kExitErrorReport},
        Unavailable{"no_question_file", "", "NODE=1", 52, "it has no questions yet",
                    "Woops! Can't find ", kExitSetupFailed, false}),
    [](const ::testing::TestParamInfo<Unavailable>& info) { return std::string(info.param.name); });

}  // namespace
