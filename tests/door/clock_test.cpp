// The door's clock: the classic reading of a date and time, carried on by a
// monotonic clock, and WAIT.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include "door/timekeeping.h"
#include "hw/host/errors.h"
#include "hw/host/signals.h"
#include "support/fake_clock.h"
#include "support/fresh_door.h"

namespace {

struct ReadingCase {
  hw::LocalTime at;
  int32_t reading;
};

TEST(ClassicReading, CountsDaysByTheDoorsOwnCalendar) {
  const ReadingCase cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 315532800},
      {{1992, 3, 1, 0, 0, 0}, 699408000},   // the leap day of 1992 counted
      {{1992, 2, 29, 23, 59, 59}, 699407999},
      {{1981, 1, 1, 0, 0, 0}, 315532800 + 366 * 86400},  // 1980 was a leap year
      {{1992, 8, 25, 12, 0, 0}, 714744000},
      {{2000, 3, 1, 0, 0, 0}, 951868800},   // 2000 is a leap year as well
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.year << "-" << c.at.month << "-" << c.at.day);
    EXPECT_EQ(classic_reading(c.at), c.reading);
  }
}

TEST(ClassicReading, TheLastSecondOfAYearAndTheFirstOfTheNextAreOneApart) {
  for (int year : {1980, 1991, 1992, 1993, 1999, 2024, 2036}) {
    SCOPED_TRACE(year);
    hw::LocalTime last{year, 12, 31, 23, 59, 59}, first{year + 1, 1, 1, 0, 0, 0};
    EXPECT_EQ(seconds_between(classic_reading(last), classic_reading(first)), 1);
    hw::LocalTime feb_end{year, 2, 28, 23, 59, 59}, mar_first{year, 3, 1, 0, 0, 0};
    int leap_day = year % 4 == 0 ? 86400 : 0;
    EXPECT_EQ(seconds_between(classic_reading(feb_end), classic_reading(mar_first)), 1 + leap_day);
  }
}

class DoorClockTest : public ::testing::Test {
 protected:
  testing_support::FreshDoor fresh;
  testing_support::FakeClock clock{hw::LocalTime{1992, 3, 1, 0, 0, 0}};
};

TEST_F(DoorClockTest, StartsAtTheLocalTimeAndCountsWholeSeconds) {
  EXPECT_EQ(GETTIME(), 699408000);
  clock.advance(90.9);
  EXPECT_EQ(GETTIME(), 699408090);
}

// A wall clock set back an hour (daylight saving ends) while the door runs.
class WallClockSetBack : public testing_support::FakeClock {
 public:
  using FakeClock::FakeClock;
  hw::LocalTime local_now() override {
    hw::LocalTime t = FakeClock::local_now();
    if (set_back) t.hour -= 1;
    return t;
  }
  bool set_back = false;
};

TEST(DoorClock, ElapsedTimeDoesNotJumpWhenTheSystemClockIsSet) {
  testing_support::FreshDoor fresh;
  WallClockSetBack clock{hw::LocalTime{1992, 10, 25, 2, 59, 50}};
  int32_t start = GETTIME();
  clock.advance(20);
  clock.set_back = true;
  EXPECT_EQ(seconds_between(start, GETTIME()), 20);
}

TEST(DoorClock, DifferencesHoldAcrossThe2038Wrap) {
  testing_support::FreshDoor fresh;
  testing_support::FakeClock clock{hw::LocalTime{2038, 1, 19, 3, 14, 0}};
  int32_t start = GETTIME();
  clock.advance(30);
  int32_t later = GETTIME();
  EXPECT_LT(later, start) << "the 32-bit reading wrapped";
  EXPECT_EQ(seconds_between(start, later), 30);
}

TEST_F(DoorClockTest, WaitZeroReturnsAtOnce) {
  WAIT(0);
  WAIT(-3);
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds(), 0.0);
}

TEST_F(DoorClockTest, WaitEndsWhenTheClockHasMovedOnByTheSeconds) {
  GETTIME();
  clock.advance(0.25);
  int32_t start = GETTIME();
  WAIT(3);
  EXPECT_EQ(GETTIME() - start, 3);
  // With a one-second clock the real pause lies between n - 1 and n seconds.
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds(), 3.0);
}

// A board ends a door with SIGHUP or SIGTERM and waits only seconds before
// it kills it: a pause (a message's, the closing banner's, the error
// report's) ends at the signal, through the lost-carrier exit.
TEST_F(DoorClockTest, WaitEndsAtAHangUpSignal) {
  hw::install_signal_handlers();
  hw::clear_hangup();
  std::raise(SIGTERM);
  ASSERT_TRUE(hw::hangup_requested());
  EXPECT_THROW(WAIT(5), ProgramEnd);
  EXPECT_LT(clock.monotonic_seconds(), 1.0);
  hw::clear_hangup();
  WAIT(2);
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds(), 2.0);
}

}  // namespace
