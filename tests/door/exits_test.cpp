// The two ways out: LEAVE, the orderly one, and CARRIER, when the line has
// dropped. Both let the line go, close every file and end the program.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "door/input.h"
#include "door/line_session.h"
#include "door/output.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"
#include "support/door_harness.h"

namespace {

using testing_support::LineSession;
using testing_support::PtyLineSession;
using testing_support::TempDoor;

class ExitTest : public LineSession {
 protected:
  void open_a_file() {
    hw::file_open(3, door.path("TROVELL/SOME.TXT"), hw::FileMode::Append);
    ASSERT_TRUE(hw::file_is_open(3));
  }
  TempDoor door;
};

TEST_F(ExitTest, LeaveShowsTheBannerPausesAndLetsEverythingGo) {
  session().exit_banner = "````The Dalvane Trovell Quiz (08/25/92)";
  open_a_file();
  hw::local_screen().set_cursor(12, 40);
  EXPECT_TRUE(ends([] { LEAVE(); }));
  std::string saw = caller_saw();
  EXPECT_NE(saw.find("\x1b[0;36m\r\n\r\nThe Dalvane Trovell Quiz (08/25/92)\r\n\x1b[0;1;37m\r\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds(), 3.0);
  EXPECT_FALSE(hw::comm_is_open());
  EXPECT_FALSE(hw::file_is_open(3));
  EXPECT_EQ(hw::local_screen().cursor_row(), 1);
  EXPECT_EQ(hw::local_screen().cursor_col(), 1);
}

TEST_F(ExitTest, LeaveWithoutABannerDoesNotPause) {
  EXPECT_TRUE(ends([] { LEAVE(); }));
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds(), 0.0);
  EXPECT_EQ(caller_saw(), "\x1b[0;36m");
}

TEST_F(ExitTest, LeaveInLocalModeLeavesThePortAlone) {
  session().local_mode = true;
  EXPECT_TRUE(ends([] { LEAVE(); }));
  EXPECT_TRUE(hw::comm_is_open());
}

TEST_F(ExitTest, ALostCarrierTellsOnlyTheSysopAndClosesEverything) {
  open_a_file();
  SENDTEXT("Question 1");
  caller.hang_up();
  // What gathers for the caller goes out at the door's next wait, which
  // finds the line gone.
  EXPECT_TRUE(ends([] {
    SENDTEXT("Question 2");
    wait_for_key();
  }));
  EXPECT_EQ(session().local_mode, 1);
  EXPECT_TRUE(screen_shows("* Lost Carrier *"));
  EXPECT_FALSE(hw::comm_is_open());
  EXPECT_FALSE(hw::file_is_open(3));
}

TEST_F(ExitTest, AHangUpSignalIsALostCarrierTheCallerNeverHearsOf) {
  std::optional<hw::CommDriver> next_line;  // each signal's round on a line of its own
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    ::raise(sig);
    EXPECT_TRUE(ends([] { color_print("Next question", kNoBell, kEndLine); }));
    EXPECT_TRUE(screen_shows("* Lost Carrier *"));
    std::string saw = caller.received();
    EXPECT_EQ(saw.find("Lost Carrier"), std::string::npos);
    EXPECT_EQ(saw.find("Next question"), std::string::npos);
    hw::clear_hangup();
    session().local_mode = false;
    next_line.reset();
    next_line.emplace();
    open_line();
  }
}

// A pause reads nothing, but a hang-up still ends the call through the
// lost-carrier exit: the banner's pause, the pause before leaving.
TEST_F(ExitTest, AHangUpSignalDuringAPauseIsALostCarrier) {
  std::optional<hw::CommDriver> next_line;  // each signal's round on a line of its own
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    ::raise(sig);
    EXPECT_TRUE(ends([] { WAIT(3); }));
    EXPECT_TRUE(screen_shows("* Lost Carrier *"));
    EXPECT_LT(clock.monotonic_seconds(), 1.0);
    hw::clear_hangup();
    session().local_mode = false;
    next_line.reset();
    next_line.emplace();
    open_line();
  }
}

TEST_F(PtyLineSession, ALineThatHangsUpDuringAPauseIsALostCarrier) {
  caller.hang_up();
  EXPECT_TRUE(ends([] { WAIT(3); }));
  EXPECT_TRUE(screen_shows("* Lost Carrier *"));
  EXPECT_LT(clock.monotonic_seconds(), 1.0);
}

}  // namespace
