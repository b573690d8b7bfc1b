// Key and line input from the local keyboard, and the small text helpers.
#include <gtest/gtest.h>

#include "door/input.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/io/io.h"
#include "support/fake_clock.h"
#include "support/fresh_door.h"
#include "support/scripted_keyboard.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session().local_mode = true;
    session().bbs_type = "LOCAL";
    session().crlf = "\r\n";
    SETLOCAL(&session().local_mode);
  }
  std::string typed(const std::string& field_blanks) {
    std::string field = field_blanks;
    line_input(field);
    return field;
  }
  testing_support::FreshDoor fresh;
  testing_support::FakeClock clock;
  testing_support::ScriptedKeyboard keys{clock};
  hw::Console console{&keys};
};

TEST_F(InputTest, FieldWidthLimitsTypingAndBackspaceEdits) {
  keys.type("abcdef");
  keys.type(8);
  keys.type(8);
  keys.type(13);
  EXPECT_EQ(typed("     "), "ABC");
  EXPECT_EQ(hw::local_screen().row_text(1).substr(0, 6), "ABC   ");
  EXPECT_EQ(hw::local_screen().cursor_row(), 2);  // the line was ended
}

TEST_F(InputTest, BackspaceAtTheStartAndIgnoredKeys) {
  keys.type(8);
  keys.type(hw::key::kF1);
  keys.type(hw::key::kPgUp);
  keys.type(127);
  keys.type(7);
  keys.type(" y");
  keys.type(13);
  EXPECT_EQ(typed("    "), " Y");  // leading blanks stay
  EXPECT_EQ(hw::local_screen().row_text(1).substr(0, 3), " Y ");
}

TEST_F(InputTest, StatusKeysReturnTheirCodeEvenWithoutAStatusLine) {
  struct {
    int key;
    int16_t code;
  } cases[] = {{hw::key::kHome, -2}, {hw::key::kEnd, -2}, {hw::key::kPgDn, -2}, {hw::key::kF1, 0},
               {hw::key::kPgUp, 0},  {27, 27},            {hw::key::kCtrlF10, 359}, {'y', 'Y'},
               {255, 0},             {0xE9, 0xE9}};
  for (const auto& c : cases) {
    keys.type_ahead(c.key);
    EXPECT_EQ(poll_key(), c.code) << c.key;
  }
  EXPECT_EQ(poll_key(), 0);
}

TEST_F(InputTest, ArrowsGiveAndTakeFiveMinutes) {
  for (int i = 0; i < 3; ++i) keys.type_ahead(hw::key::kUp);
  keys.type_ahead(hw::key::kDown);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(poll_key(), 0);
  EXPECT_EQ(session().time_adjust, 10);
}

TEST_F(InputTest, LettersKeepTheirCaseDuringAChat) {
  session().chat_active = true;
  keys.type_ahead('y');
  EXPECT_EQ(poll_key(), 'y');
}

TEST(TrimFieldTest, OneTrailingNulBecomesABlank) {
  EXPECT_EQ(trim_field(std::string("WORD\0\0\0", 7)), std::string("WORD\0\0", 6));
  EXPECT_EQ(trim_field("WORD   "), "WORD");
  EXPECT_EQ(trim_field(""), "");
  EXPECT_EQ(trim_field(std::string("A \0", 3)), "A");
}

TEST(IniValueTest, KeyAnywhereInAnyCase) {
  struct {
    const char* line;
    const char* result;
  } cases[] = {
      {"bbs name=My Board  ", "My Board"},
      {"REM BBS NAME=Old", "unchanged"},
      {"REMARK BBS NAME=X", "unchanged"},
      {" REM BBS NAME=X", "X"},
      {"no key here", "unchanged"},
      {"the BBS NAME= Lead blank", " Lead blank"},
      {"REM", "unchanged"},
  };
  for (const auto& c : cases) {
    std::string value = "unchanged";
    ini_value(c.line, "BBS NAME=", value);
    EXPECT_EQ(value, c.result) << c.line;
  }
}

}  // namespace
