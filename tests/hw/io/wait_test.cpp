// The wait for input: blocks without spinning, and lets a dropped line or a
// hang-up signal end the door while it waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "support/fake_clock.h"
#include "hw/line/comm.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "support/pty_caller.h"
#include "hw/host/signals.h"
#include "hw/io/wait.h"
#include "support/fresh_door.h"

namespace {

using testing_support::PtyCaller;

int carrier_calls = 0;
void count_carrier() { ++carrier_calls; }

class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::install_signal_handlers();
    hw::comm_set_device(0, caller.slave_path());
    carrier_calls = 0;
    hw::comm_set_carrier_handler(count_carrier);
  }
  void TearDown() override {
    testing_support::FreshDoor::let_go_of_test_parts();
    hw::comm_set_device(0, "/dev/ttyS0");
  }
  bool wait_ends_as_lost_carrier() {
    try {
      hw::wait_for_input(1.0);
    } catch (ProgramEnd&) {
      return carrier_calls == 1;
    }
    return false;
  }
  testing_support::FreshDoor fresh;
  testing_support::FakeClock clock;
  PtyCaller caller;
};

TEST_F(WaitTest, NothingWaitingLetsTheWholeWaitPass) {
  ASSERT_EQ(COMOPEN(0, 2400, 0, 0), 0);
  hw::wait_for_input(1.0);
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds(), 1.0);
}

TEST_F(WaitTest, ABytePendingOnTheLineReturnsAtOnce) {
  ASSERT_EQ(COMOPEN(0, 2400, 0, 0), 0);
  caller.send("k");
  for (int tries = 0; tries < 500 && hw::comm_buffered() == 0; ++tries) {
    hw::comm_fill();
    usleep(2000);
  }
  hw::wait_for_input(1.0);
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds(), 0.0);
  EXPECT_EQ(COMGET(), 'k');
}

TEST_F(WaitTest, ALineDroppedWhileWaitingEndsTheDoor) {
  ASSERT_EQ(COMOPEN(0, 2400, 0, 0), 0);
  caller.hang_up();
  EXPECT_TRUE(wait_ends_as_lost_carrier());
}

TEST_F(WaitTest, AHangUpSignalEndsALocalDoorToo) {
  ::raise(SIGTERM);
  EXPECT_TRUE(wait_ends_as_lost_carrier());
}

// The host's own wait, as the door uses it for the line and the keyboard.
TEST(SystemWait, SaysWhatItFoundOnEachDescriptor) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  hw::Watch nothing[2] = {{fds[0], true}, {-1, true}};
  hw::clock().wait(nothing, 0.01);
  EXPECT_FALSE(nothing[0].ready());
  EXPECT_FALSE(nothing[1].ready()) << "a descriptor of -1 is passed over";

  ASSERT_EQ(::write(fds[1], "k", 1), 1);
  hw::Watch both[2] = {{fds[0], true}, {fds[1], false, true}};
  hw::clock().wait(both, 5.0);
  EXPECT_TRUE(both[0].readable);
  EXPECT_FALSE(both[0].hung_up);
  EXPECT_TRUE(both[1].writable);

  ::close(fds[1]);
  hw::Watch gone[1] = {{fds[0], true}};
  char b;
  ASSERT_EQ(::read(fds[0], &b, 1), 1);
  hw::clock().wait(gone, 5.0);
  EXPECT_TRUE(gone[0].hung_up) << "the writer closed";
  ::close(fds[0]);
}

}  // namespace
