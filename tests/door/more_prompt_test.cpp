// The line-end hook and the continue prompt: page counting against the
// caller's page length, the sysop keys served while text flows, type-ahead
// thrown away without a page length, and the "Press [ Any Key ]" pause with
// its two forms and their erasure.
#include <gtest/gtest.h>


#include "door/more.h"
#include "door/output.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"
#include "support/fake_clock.h"
#include "support/fresh_door.h"
#include "support/memory_line.h"
#include "support/scripted_keyboard.h"

namespace {

namespace key = hw::key;

class MorePromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session().crlf = "\r\n";
    session().bbs_type = "LOCAL";  // no time limit in the way
    session().local_mode = true;
    SETLOCAL(&session().local_mode);
  }
  void TearDown() override { testing_support::FreshDoor::let_go_of_test_parts(); }
  void remote_caller() {
    session().local_mode = false;
    hw::comm_attach(caller.line());
  }

  testing_support::FreshDoor fresh;
  testing_support::FakeClock clock;
  testing_support::ScriptedKeyboard keys{clock};
  hw::Console console{&keys};
  testing_support::MemoryCaller caller;
};

TEST_F(MorePromptTest, EveryFullPageRefreshesTheLastKeyTime) {
  session().page_length = 23;
  session().last_key_seconds = GETTIME();
  std::vector<int> refreshed;
  for (int line = 1; line <= 100; ++line) {
    clock.advance(1);
    int32_t before = session().last_key_seconds;
    new_lines(1);
    if (session().last_key_seconds != before) {
      refreshed.push_back(line);
      EXPECT_EQ(session().last_key_seconds, GETTIME());
    }
  }
  EXPECT_EQ(refreshed, (std::vector<int>{23, 46, 69, 92}));
  EXPECT_EQ(session().page_lines, 8);
}

TEST_F(MorePromptTest, WithoutAPageLengthTypeAheadIsLost) {
  remote_caller();
  session().page_length = 0;
  int32_t start = GETTIME();
  session().last_key_seconds = start;
  keys.type_ahead("ab");
  caller.send("y");
  clock.advance(5);
  new_lines(1);  // one local key and one of the caller's bytes go
  EXPECT_EQ(keys.peek(), 'b');
  EXPECT_EQ(COMEMPTY(), 1);  // empty
  new_lines(1);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(session().last_key_seconds, start);
  EXPECT_EQ(session().page_lines, 0);
  // Only Ctrl-K or Ctrl-X, taken last, keeps the caller awake.
  for (int ctrl : {11, 24}) {
    clock.advance(5);
    keys.type_ahead(ctrl);
    new_lines(1);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(session().last_key_seconds, GETTIME()) << ctrl;
  }
}

TEST_F(MorePromptTest, SysopKeysAreServedAtLineEnds) {
  session().page_length = 23;
  // Taken while text flows: the status views, F1 to F10 and PgUp.
  for (int k : {key::kHome, key::kEnd, key::kPgDn, key::kPgUp, key::F(1), key::F(9)}) {
    keys.type_ahead(k);
    new_lines(1);
    EXPECT_TRUE(keys.empty()) << k;
  }
  // Left for the next input wait: arrows, Escape, characters.
  for (int k : {key::kUp, key::kEscape, static_cast<int>('a')}) {
    keys.type_ahead(k);
    new_lines(1);
    EXPECT_EQ(keys.take(), k);
  }
  EXPECT_EQ(session().time_adjust, 0);
}

struct PromptCase {
  const char* name;
  int16_t ansi_mode;
  std::string expected;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class PressAnyKeyTest : public MorePromptTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PressAnyKeyTest, PromptThenItsErasure) {
  remote_caller();
  session().ansi_mode = GetParam().ansi_mode;
  keys.type_ahead('x');
  press_any_key();
  EXPECT_EQ(caller.received(), GetParam().expected);
}

std::string erase_57() {
  std::string s;
  for (int i = 0; i < 57; ++i) s += "\b \b";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PressAnyKeyTest,
    ::testing::Values(PromptCase{"Plain", 0, "                         Press [ Any Key ] to Continue " + erase_57()},
                      PromptCase{"Ansi", 1,
                                 "\x1b[25C\x1b[1;36;40mPress \x1b[31m[ \x1b[37mAny Key \x1b[31m]\x1b[36m to Continue "
                                 "\x1b[0m\x1b[57D\x1b[K\x1b[0;1;33m"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MorePromptTest, PlainErasureIs171Bytes) { EXPECT_EQ(erase_57().size(), 171u); }

TEST_F(MorePromptTest, OnlyPrintableKeysEnterCtrlKAndCtrlXContinue) {
  for (int go : {static_cast<int>(' '), static_cast<int>('a'), 13, 11, 24}) {
    // Escape, backspace, delete, Ctrl-F10, a status view and F1 keep waiting.
    for (int k : {27, 8, 127, key::kCtrlF10, key::kHome, key::F(1)}) keys.type_ahead(k);
    keys.type_ahead(go);
    keys.type_ahead('z');
    int32_t before = GETTIME();
    clock.advance(3);
    press_any_key();
    EXPECT_EQ(keys.take(), 'z') << go;
    EXPECT_TRUE(keys.empty()) << go;
    EXPECT_EQ(session().last_key_seconds, before + 3);
  }
}

}  // namespace
