// The real door started by a board for a node it does not know, its caller on
// a pseudo-terminal as the door's standard I/O: the caller reads why the door
// is not available and is back at the board as soon as the door has ended;
// the sysop finds the report in ERROR.LOG, or on standard error when the
// door may not write ERROR.LOG, never on the caller's terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e/modern_board.h"
#include "support/door_process.h"
#include "support/pty_caller.h"

namespace {

using namespace testing_support;

constexpr size_t npos = std::string::npos;
const std::string kCallerLine = "Sorry, the Trovell Quiz is not available now: node 7 is not set up for it.";

class UnknownNode : public ::testing::Test {
 protected:
  UnknownNode() { write_board(door, "DOOR.SYS", door_sys_com0()); }

  // Starts the door for node 7 of the one-node board; stderr goes to the file
  // named, or to the caller's own terminal.
  void start(const std::string& stderr_path) {
    DoorStart how{{"NODE=7", "STDIO"}, door.ini_path(), -1, -1, "", stderr_path, {"TERM=xterm"}};
    int slave = ::open(caller.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    how.stdin_fd = how.stdout_fd = slave;
    ASSERT_TRUE(process.start(how));
    ::close(slave);
  }

  TempDoor door;
  PtyCaller caller;
  DoorProcess process;
};

TEST_F(UnknownNode, TheCallerIsToldAndTheReportIsInTheErrorLog) {
  start(door.path("stderr.txt"));
  EXPECT_NE(caller.wait_for(kCallerLine, 0, 20.0), npos) << caller.received();
  EXPECT_TRUE(DoorProcess::exited_with(process.wait_for_end(20.0), 1));
  EXPECT_TRUE(caller.wait_for_door_gone(10.0));
  std::string log = door.read("ERROR.LOG");
  EXPECT_NE(log.find("Can't find node 7. There are 1 nodes in the system."), npos) << log;
  EXPECT_NE(log.find("[ initialize ]"), npos) << log;
  EXPECT_EQ(door.read("stderr.txt"), "");
}

TEST_F(UnknownNode, AnErrorLogItCannotWriteSendsTheReportToStandardError) {
  // Something in ERROR.LOG's place that no user, root included, can append to.
  ASSERT_EQ(::mkdir(door.path("ERROR.LOG").c_str(), 0755), 0);
  start(door.path("stderr.txt"));
  EXPECT_NE(caller.wait_for(kCallerLine, 0, 20.0), npos);
  EXPECT_TRUE(DoorProcess::exited_with(process.wait_for_end(20.0), 1));
  std::string err = door.read("stderr.txt");
  EXPECT_NE(err.find(door.path("ERROR.LOG") + " cannot be written"), npos) << err;
  EXPECT_NE(err.find("Can't find node 7."), npos) << err;
}

TEST_F(UnknownNode, StandardErrorOnTheCallersTerminalGetsNoReport) {
  ASSERT_EQ(::mkdir(door.path("ERROR.LOG").c_str(), 0755), 0);
  start(caller.slave_path());
  EXPECT_NE(caller.wait_for(kCallerLine, 0, 20.0), npos);
  EXPECT_TRUE(DoorProcess::exited_with(process.wait_for_end(20.0), 1));
  EXPECT_TRUE(caller.wait_for_door_gone(10.0));
  EXPECT_EQ(caller.received().find("Can't find node"), npos) << caller.received();
}

}  // namespace
