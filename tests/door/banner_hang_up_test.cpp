// A caller who hangs up while the exit banner is on the screen is let go at
// once: the pause under the banner waits on the line for its hang-up, so the
// door does not sit out the rest of its second (or of its three). The whole
// program runs on the fake clock, the caller on one end of a socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "hw/host/errors.h"
#include "setup/drop_files.h"
#include "support/door_harness.h"

namespace {

using testing_support::DoorHarness;
using testing_support::TempDoor;

TEST(BannerHangUp, EndsTheDoorAtOnce) {
  TempDoor door;
  door.write("DALVANE.INI", "BBS NAME=Test Board\r\nNODES=1\r\nNODE1=" + door.path("DOOR.SYS") +
                                "\r\ntrovell game over=5\r\n");
  door.write("DOOR.SYS", setup_testing::joined(setup_testing::edited("DOOR.SYS", {{1, "COM0:"}})));
  door.write_questions({testing_support::question("SAM SPADE", "HUMPHREY BOGART", "THE MALTESE FALCON", "M")});
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  DoorHarness h;
  h.keys.type_line("Q");
  double hung_up_at = -1;
  h.keys.set_idle_action([] {});
  // The caller hangs up while the door pauses under its banner.
  h.clock.while_pausing([&] {
    if (hung_up_at < 0 && h.screen_contains("The Dalvane Trovell Quiz (08/25/92)")) {
      hung_up_at = h.clock.monotonic_seconds();
      ::close(sv[1]);
    }
  });
  int status = h.run({"NODE=1 NOTELNET SOCKET=" + std::to_string(sv[0])}, door.ini_path());
  ::close(sv[0]);
  EXPECT_EQ(status, kExitCallEnded);
  ASSERT_GE(hung_up_at, 0) << "the banner was shown";
  EXPECT_LT(h.clock.monotonic_seconds() - hung_up_at, 0.5) << "no more of the banner's pause";
  EXPECT_TRUE(h.screen_contains("* Lost Carrier *"));
}

}  // namespace
