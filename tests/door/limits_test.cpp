// The caller's time limit, the five-minute warning, the inactivity limit and
// the credit of minutes spent with the sysop, for a remote caller.
#include <gtest/gtest.h>

#include "door/line_session.h"

namespace {

using testing_support::LineSession;

struct CountdownCase {
  int16_t granted;
  int16_t adjust;
  double elapsed;
  int16_t left;
  bool expires;
};

TEST_F(LineSession, TheCountdownRoundsHalvesToEvenAndEndsAtZero) {
  const CountdownCase cases[] = {
      {10, 0, 30, 10, false},   // 9.5 gives 10
      {10, 0, 90, 8, false},    // 8.5 gives 8
      {10, 0, 569, 1, false},
      {10, 0, 570, 0, true},    // 0.5 gives 0
      {10, 0, 600, 0, true},
      {1, 5, 300, 1, false},    // the sysop gave five minutes more
      {3, -5, 0, -2, true},     // the sysop took the time away
  };
  for (const CountdownCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.granted << " minutes, adjust " << c.adjust << ", " << c.elapsed << " s");
    session().minutes_granted = c.granted;
    session().time_adjust = c.adjust;
    session().time_warning = TimeWarning::Given;  // the warning is not what this is about
    session().start_seconds = GETTIME();
    clock.advance(c.elapsed);
    EXPECT_EQ(ends([] { time_check(); }), c.expires);
    EXPECT_EQ(session().minutes_left, c.left);
    EXPECT_EQ(session().clock_now, GETTIME());
  }
}

TEST_F(LineSession, AnExpiredCallerIsToldInRedAndLetGo) {
  session().minutes_granted = 10;
  at_second(600);
  EXPECT_TRUE(ends([] { time_check(); }));
  EXPECT_NE(caller_saw().find("\x1b[0;1;31m\r\n\r\nYour time has expired...\r\n\x1b[0;1;33m\x1b[0;36m"),
            std::string::npos);
  EXPECT_FALSE(hw::comm_is_open()) << "LEAVE let the line go";
  EXPECT_TRUE(screen_shows("Your time has expired..."));
}

TEST_F(LineSession, TheWarningShowsOnceWhenFiveMinutesOrLessAreLeft) {
  session().minutes_granted = 30;
  double first_shown = -1;
  for (double t = 0; t < 1770; t += 10) {
    at_second(t);
    time_check();
    if (first_shown < 0 && session().time_warning == TimeWarning::Given) first_shown = t;
  }
  EXPECT_EQ(first_shown, 1480) << "5.5 minutes left rounds to 6; the next check has 5";
  EXPECT_EQ(count(caller_saw(), "\r\nYou have less than 5 minutes left!\r\n\r\n"), 1);
  EXPECT_TRUE(screen_shows("You have less than 5 minutes left!"));
  at_second(1770);  // half a minute left rounds to none
  EXPECT_TRUE(ends([] { time_check(); }));
}

TEST_F(LineSession, ACallerAtTheBoardsOwnKeyboardIsNeverWarnedButStillExpires) {
  COMCLOSE();
  session().local_mode = true;
  for (double t = 0; t < 1770; t += 10) {
    at_second(t);
    time_check();
  }
  EXPECT_EQ(session().time_warning, TimeWarning::NotArmed);
  EXPECT_FALSE(screen_shows("less than 5 minutes"));
  at_second(1800);
  EXPECT_TRUE(ends([] { time_check(); }));
  EXPECT_TRUE(screen_shows("Your time has expired..."));
}

TEST_F(LineSession, APurelyLocalDoorHasNeitherLimit) {
  session().bbs_type = "LOCAL";
  session().minutes_granted = 1;
  clock.advance(100000);
  EXPECT_FALSE(ends([] { idle_check(); }));
  EXPECT_FALSE(ends([] { time_check(); }));
}

TEST_F(LineSession, TheTimeStandsStillDuringAChat) {
  at_second(60);
  time_check();
  ASSERT_EQ(session().minutes_left, 29);
  session().chat_active = true;
  at_second(3600);
  EXPECT_FALSE(ends([] { time_check(); }));
  EXPECT_EQ(session().minutes_left, 29);
}

struct IdleCase {
  double silent;
  bool ends;
};

TEST_F(LineSession, InactivityEndsTheCallAfterMoreThanFourMinutes) {
  const IdleCase cases[] = {{239, false}, {240, false}, {241, true}};
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.silent);
    session().last_key_seconds = GETTIME();
    clock.advance(c.silent);
    double before = clock.monotonic_seconds();
    EXPECT_EQ(ends([] { idle_check(); }), c.ends);
    if (c.ends) {
      std::string saw = caller_saw();
      EXPECT_NE(saw.find("\x1b[0;1;31m\r\n\r\nNo response in 4 minutes...\r\n\x07\x1b[0;1;33m"), std::string::npos);
      EXPECT_DOUBLE_EQ(clock.monotonic_seconds() - before, 2.0) << "the pause before leaving";
      EXPECT_FALSE(hw::comm_is_open());
    } else {
      EXPECT_EQ(session().clock_now, GETTIME()) << "the time check ran";
    }
  }
}

TEST_F(LineSession, ACreditPeriodGivesTheMinutesBack) {
  at_second(90);
  time_check();
  int16_t left_before = session().minutes_left;
  TIMCRED(1);
  session().chat_active = true;
  at_second(90 + 600);
  session().chat_active = false;
  TIMCRED(0);
  EXPECT_EQ(session().time_adjust, 10);
  EXPECT_EQ(session().minutes_left, left_before);
}

struct NestedCase {
  double before_inner, inner, after_inner;
  int16_t sysop_adds;  // the Up arrow during the outer period
  int16_t inner_gives, total;
};

TEST_F(LineSession, ACreditInsideACreditGivesBackTheWholeTimeOnce) {
  const NestedCase cases[] = {
      {60, 90, 30, 0, 2, 3},    // the shell's 1.5 rounds to 2; the chat's 3 minutes in all
      {60, 120, 60, 0, 2, 4},
      {0, 600, 0, 0, 10, 10},
      {30, 60, 30, 5, 1, 7},    // 2 minutes back, and the sysop's 5 stay
  };
  for (const NestedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before_inner << "+" << c.inner << "+" << c.after_inner);
    session().time_adjust = 0;
    double t = clock.monotonic_seconds();
    TIMCRED(1);  // the chat
    session().chat_active = true;
    clock.advance(c.before_inner);
    session().time_adjust = static_cast<int16_t>(session().time_adjust + c.sysop_adds);
    TIMCRED(1);  // a shell from inside the chat
    clock.advance(c.inner);
    TIMCRED(0);
    EXPECT_EQ(session().time_adjust, c.sysop_adds + c.inner_gives);
    clock.advance(c.after_inner);
    session().chat_active = false;
    TIMCRED(0);
    EXPECT_EQ(session().time_adjust, c.total);
    EXPECT_DOUBLE_EQ(clock.monotonic_seconds() - t, c.before_inner + c.inner + c.after_inner);
  }
}

TEST_F(LineSession, AnEndWithoutAStartGivesNothing) {
  clock.advance(600);
  TIMCRED(0);
  TIMCRED(2);
  EXPECT_EQ(session().time_adjust, 0);
}

}  // namespace
