// The run in force: a run made while another lives stands in for it, every
// layer's part at once, and the one before is in force again when it goes
// (a test's run around run_door's, the restart's next run).
#include <gtest/gtest.h>

#include "door/timekeeping.h"
#include "game/run.h"
#include "support/fresh_door.h"

namespace {

TEST(RunTest, ARunInsideAnotherStandsInForItAndHandsBack) {
  testing_support::FreshDoor fresh;
  session().user_name = "OUTER";
  game().player_score = 7;
  quiz_state().opened_question_path = "OUTER.DAT";
  setup_state().reach.switches.local = true;
  {
    ::Run inner;  // plain Run is the test's own Run() here
    EXPECT_EQ(&::Run::in_force(), &inner);
    EXPECT_EQ(&door_state(), &inner.door);
    EXPECT_EQ(&quiz_state(), &inner.quiz);
    EXPECT_EQ(&setup_state(), &inner.setup);
    EXPECT_EQ(session().user_name, "");
    EXPECT_EQ(game().player_score, 0);
    EXPECT_EQ(quiz_state().opened_question_path, "");
    EXPECT_FALSE(setup_state().reach.switches.local);
  }
  EXPECT_EQ(&::Run::in_force(), &fresh.run());
  EXPECT_EQ(session().user_name, "OUTER");
  EXPECT_EQ(game().player_score, 7);
  EXPECT_EQ(quiz_state().opened_question_path, "OUTER.DAT");
  EXPECT_TRUE(setup_state().reach.switches.local);
}

// What the restart hands on, and only that: the call's clock, the sysop's
// note, the caller's keys not yet taken.
TEST(RunTest, TheNextRunTakesTheCallAndNothingElse) {
  testing_support::FreshDoor fresh;
  session().start_seconds = 1000;
  session().start_clock = "12:34";
  session().time_adjust = 5;
  session().time_warning = TimeWarning::Given;
  session().user_name = "JOHN SMITH";
  game().player_score = 3;
  fresh.run().told_what_cannot_be_written = true;
  door_state().call.input.caller_keys.take(0x1b);  // a begun sequence
  door_state().status_clock.started = true;
  RunCall call = fresh.run().hand_on();
  fresh.runs().reset();
  ::Run next({}, std::move(call));
  start_call_clock();
  EXPECT_EQ(session().start_seconds, 1000);
  EXPECT_EQ(session().start_clock, "12:34");
  EXPECT_EQ(session().time_adjust, 5);
  EXPECT_EQ(session().time_warning, TimeWarning::Given);
  EXPECT_TRUE(next.told_what_cannot_be_written);
  EXPECT_TRUE(next.door.call.input.caller_keys.holding());
  EXPECT_EQ(session().user_name, "");
  EXPECT_EQ(game().player_score, 0);
  EXPECT_FALSE(next.door.status_clock.started);
}

}  // namespace
