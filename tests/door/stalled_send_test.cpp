// A caller who stops reading: the door's send waits for the line, and while
// it waits the sysop's keys still act, on a real pty whose caller has
// stopped taking what the door sends.
#include <gtest/gtest.h>

#include <string>

#include "door/input.h"
#include "door/line_session.h"
#include "door/output.h"
#include "door/status.h"
#include "hw/console/keys.h"
#include "hw/line/serial.h"
#include "support/scripted_keyboard.h"

namespace {

using testing_support::PtyLineSession;
using testing_support::ScriptedKeyboard;

class StalledSendTest : public PtyLineSession {
 protected:
  void SetUp() override {
    PtyLineSession::SetUp();
    session().page_length = 23;
    session().user_name = "JOHN SMITH";
    session().bbs_type = "WILDCAT";
    caller.stop_reading();
  }
  // Screenfuls for a caller who takes none of them, until the program ends,
  // sent as the door sends its texts.
  void send_screenfuls() {
    std::string screenful(4096, 'x');
    for (int i = 0; i < 100000; ++i) color_print(screenful, kNoBell, kSameLine);
  }
  ScriptedKeyboard script{clock};
  hw::Console console{&script};
};

TEST_F(StalledSendTest, F8EndsTheCallFromInsideTheSend) {
  script.then([&] { script.type_ahead(hw::key::kF8); });
  EXPECT_TRUE(ends([&] { send_screenfuls(); }));
  EXPECT_EQ(script.waits(), 1) << "the first wait of the send served the key";
  EXPECT_TRUE(screen_shows("Returning You To The BBS"));
  EXPECT_FALSE(screen_shows("Lost Carrier")) << "the orderly way out, not the stall limit";
  EXPECT_LT(clock.monotonic_seconds(), hw::kSendStallSeconds);
  EXPECT_FALSE(hw::comm_is_open());
}

TEST_F(StalledSendTest, AStatusKeyActsAndTheStallLimitStaysAMinute) {
  STATUS(0);
  script.then([&] { script.type_ahead(hw::key::kEnd); });
  script.set_idle_action([] {});  // then nobody types
  EXPECT_TRUE(ends([&] { send_screenfuls(); }));
  EXPECT_EQ(hw::local_screen().row_text(24).substr(0, 28), "            [F5] = Dos Shell");
  EXPECT_TRUE(screen_shows("* Lost Carrier *")) << "the caller who never read again";
  EXPECT_GE(clock.monotonic_seconds(), hw::kSendStallSeconds);
}

TEST_F(StalledSendTest, AKeyWithoutAnActionWaitsForTheNextInputWait) {
  script.then([&] { script.type_ahead('y'); });
  EXPECT_TRUE(ends([&] { send_screenfuls(); }));
  EXPECT_EQ(script.peek(), 'y');
}

}  // namespace
