// The sysop's keys on the local keyboard: in an input wait through poll_key,
// and at line ends while output flows, with a remote caller on the line.
#include <gtest/gtest.h>

#include <string>

#include "support/scripted_keyboard.h"
#include "door/input.h"
#include "door/line_session.h"
#include "door/output.h"
#include "door/status.h"
#include "hw/console/keys.h"

namespace {

namespace key = hw::key;
using testing_support::ScriptedKeyboard;
using testing_support::LineSession;

class SysopKeysTest : public LineSession {
 protected:
  void SetUp() override {
    LineSession::SetUp();
    script.attach(caller);
    session().bbs_type = "WILDCAT";
    session().node_number = 1;
    session().caller_baud = 9600;
    session().user_name = "JOHN SMITH";
    session().page_length = 23;
    STATUS(0);
  }
  int16_t press(int k) {
    script.type_ahead(k);
    return poll_key();
  }
  std::string status_row() const { return hw::local_screen().row_text(24); }
  ScriptedKeyboard script{clock};
  hw::Console console{&script};
};

TEST_F(SysopKeysTest, KeysWithoutACharacterAndWithoutAnActionGiveNothing) {
  for (int k : {key::F(1), key::F(2), key::F(3), key::F(4), key::F(6), key::F(7), key::F(9), key::kPgUp, key::kLeft,
                key::kRight, key::kInsert, key::kDelete, 255}) {
    EXPECT_EQ(press(k), 0) << k;
    EXPECT_EQ(script.peek(), 0) << k;
  }
  EXPECT_EQ(session().time_adjust, 0);
  EXPECT_EQ(caller_saw(), "");
}

TEST_F(SysopKeysTest, F8ReturnsTheCallerToTheBoard) {
  EXPECT_TRUE(ends([&] { press(key::kF8); }));
  EXPECT_EQ(caller_saw(), "\x1b[0;1;31m\r\n\r\nReturning You To The BBS\r\n\x07\x1b[0;36m");
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds(), 2.0);
  EXPECT_FALSE(hw::comm_is_open());
}

TEST_F(SysopKeysTest, TheArrowsChangeTheTimeAtTheNextCheck) {
  poll_key();
  ASSERT_EQ(session().minutes_left, 30);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(press(key::kUp), 0);
  // Each poll checks the time before it reads its key: the third five
  // minutes show only at the poll after.
  EXPECT_EQ(session().minutes_left, 40);
  poll_key();
  EXPECT_EQ(session().minutes_left, 45);
  for (int i = 0; i < 9; ++i) press(key::kDown);
  EXPECT_TRUE(ends([] { poll_key(); }));
  EXPECT_NE(caller_saw().find("Your time has expired..."), std::string::npos);
}

// Keys found waiting at a line end: the status keys and the function keys
// are served there (PgUp and the unused ones taken and dropped); the rest
// wait for the next input wait.
struct LineEndCase {
  const char* name;
  int key;
  bool taken;
  const char* row24;  // what the status line then starts with
};

class LineEndKeysTest : public SysopKeysTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndKeysTest, ServedWhileOutputFlows) {
  const LineEndCase& c = GetParam();
  STATUS(4);
  script.type_ahead(c.key);
  color_print("A line of the listing", kNoBell, kEndLine);
  EXPECT_EQ(script.peek(), c.taken ? 0 : c.key);
  EXPECT_EQ(status_row().substr(0, std::string(c.row24).size()), c.row24);
  EXPECT_EQ(caller_saw(), "A line of the listing\r\n") << "the output is never held up";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndKeysTest,
    ::testing::Values(LineEndCase{"Home", key::kHome, true, " 1 (  9600) JOHN SMITH"},
                      LineEndCase{"End", key::kEnd, true, "            [F5] = Dos Shell"},
                      LineEndCase{"PgDnAgain", key::kPgDn, true, "                              "},
                      LineEndCase{"PgUp", key::kPgUp, true, "                              "},
                      LineEndCase{"F1", key::F(1), true, "                              "},
                      LineEndCase{"Up", key::kUp, false, "                              "},
                      LineEndCase{"Letter", 'a', false, "                              "},
                      LineEndCase{"Escape", key::kEscape, false, "                              "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SysopKeysTest, AnUpArrowDuringOutputCountsAtTheNextInputWait) {
  script.type_ahead(key::kUp);
  color_print("Listing", kNoBell, kEndLine);
  EXPECT_EQ(session().time_adjust, 0);
  script.type_ahead(key::kEnter);
  std::string field = " ";
  line_input(field);
  EXPECT_EQ(session().time_adjust, 5);
}

// A caller who floods the line cannot starve the sysop: each pass serves a
// waiting local key first, and the caller's bytes wait, none lost.
TEST_F(SysopKeysTest, ALocalKeyGoesBeforeTheCallersBytesAndNoneIsLost) {
  caller.send("ab");
  script.type_ahead(key::kUp).type_ahead('z');
  EXPECT_EQ(poll_key(), 0);
  EXPECT_EQ(session().time_adjust, 5);
  EXPECT_EQ(poll_key(), 'Z');
  EXPECT_EQ(poll_key(), 'A');
  EXPECT_EQ(poll_key(), 'B');
  EXPECT_EQ(poll_key(), 0);
}

TEST_F(SysopKeysTest, AtALineEndTheSysopsKeyIsServedBeforeAWaitingCallerByte) {
  caller.send("x");
  ASSERT_EQ(COMEMPTY(), 0);
  script.type_ahead(key::kEnd);
  color_print("First line", kNoBell, kEndLine);
  EXPECT_EQ(script.peek(), 0) << "served at the first line end";
  EXPECT_EQ(status_row().substr(0, 28), "            [F5] = Dos Shell");
  EXPECT_EQ(COMEMPTY(), 0) << "the caller's byte still waits";
  EXPECT_EQ(poll_key(), 'X');
}

}  // namespace
