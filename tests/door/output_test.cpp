// The colour markup expanded for an ANSI caller and stripped for a plain one,
// and the output routines' effect on both screens.
#include <gtest/gtest.h>

#include "door/access.h"
#include "door/output.h"
#include "door/session.h"
#include "hw/console/console.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"
#include "support/fresh_door.h"
#include "support/memory_line.h"

namespace {

const std::string E = "\x1b";

struct MarkupCase {
  const char* name;
  std::string markup;
  std::string ansi;
  std::string plain;
};

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, ExpandsOrStrips) {
  const MarkupCase& c = GetParam();
  EXPECT_EQ(expand_markup(c.markup, true), c.ansi);
  EXPECT_EQ(expand_markup(c.markup, false), c.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MarkupTest,
    ::testing::Values(
        MarkupCase{"MenuLine", "^[{P^]}lay quiz",
                   E + "[0;1;31m[" + E + "[0;1;33mP" + E + "[0;1;31m]" + E + "[0;1;37mlay quiz", "[P]lay quiz"},
        MarkupCase{"NormalBlinking", "%*`go", E + "[0;32m" + E + "[5mgo", "go"},
        MarkupCase{"BrightBlinking", "%`go", E + "[0;1;32m" + E + "[5mgo", "go"},
        MarkupCase{"Normal", "*`go", E + "[0;32mgo", "go"},
        MarkupCase{"ThreeGraves", "```x", "\r\n" + E + "[0;1;32mx", "\r\nx"},
        MarkupCase{"PercentBeforeLineEnd", "%``", "%\r\n", "%\r\n"},
        MarkupCase{"BlinkingBlackOnWhite", "%\\x", E + "[0;30;47m" + E + "[5mx", "x"},
        MarkupCase{"PercentTwoBackslashes", "%\\\\x", E + "[0;30;47m" + E + "[5m\\x", "\\x"},
        MarkupCase{"BlackOnWhite", "\\\\x", E + "[0;30;47mx", "x"},
        MarkupCase{"DosPath", "C:\\DALVANE\\", "C:\\DALVANE\\", "C:\\DALVANE\\"},
        MarkupCase{"NoCodes", "plain words.", "plain words.", "plain words."},
        MarkupCase{"AllColours", "~@|}", E + "[0;1;34m" + E + "[0;1;36m" + E + "[0;1;35m" + E + "[0;1;37m", ""},
        MarkupCase{"CentreOdd", "abcd||xyz", std::string(38, ' ') + "xyz" + std::string(39, ' '),
                   std::string(38, ' ') + "xyz" + std::string(39, ' ')},
        MarkupCase{"CentreEven", "||wxyz", std::string(37, ' ') + "wxyz" + std::string(38, ' '),
                   std::string(37, ' ') + "wxyz" + std::string(38, ' ')}),
    [](const auto& info) { return info.param.name; });

TEST(MarkupTest, ExpandedTextComesOutUnchanged) {
  std::string once = expand_markup("^[{P^]}lay quiz", true);
  EXPECT_EQ(expand_markup(once, true), once);
}

TEST(MarkupTest, CodeCharactersAfterTheBarsCountAsColumns) {
  std::string text = expand_markup("||{ab", false);  // three columns counted, two shown
  EXPECT_EQ(text, std::string(38, ' ') + "ab" + std::string(39, ' '));
}

TEST(ReplaceTest, ReplacesEveryOccurrenceWithoutRescanning) {
  struct {
    std::string find, replacement, result;
    int16_t changed, error;
  } cases[] = {
      {"X", "XX", "aXXbXXc", -1, 0}, {"X", "", "abc", -1, 0},  {"Y", "Z", "aXbXc", 0, 0},
      {"X", "X", "aXbXc", 0, 0},     {"", "Z", "aXbXc", 0, -1},
  };
  for (const auto& c : cases) {
    std::string text = "aXbXc";
    int16_t changed = 7, error = 7;
    REPLACST(text, c.find, c.replacement, changed, error);
    EXPECT_EQ(text, c.result) << c.find << "->" << c.replacement;
    EXPECT_EQ(changed, c.changed) << c.find << "->" << c.replacement;
    EXPECT_EQ(error, c.error) << c.find << "->" << c.replacement;
  }
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session().crlf = "\r\n";
    session().ansi_cls = "\x1b[0m\x1b[2J";
    session().page_length = 23;
    SETLOCAL(&session().local_mode);
  }
  void TearDown() override { testing_support::FreshDoor::let_go_of_test_parts(); }
  void go_remote() {
    session().local_mode = false;
    hw::comm_attach(caller.line());
  }
  const std::string& sent() const { return caller.received(); }
  testing_support::FreshDoor fresh;
  testing_support::MemoryCaller caller;
};

TEST_F(OutputTest, BellFollowsTheLineEndAndOnlyForARemoteCaller) {
  session().local_mode = true;
  color_print("hi", kBell, kEndLine);
  EXPECT_EQ(hw::local_screen().row_text(1).substr(0, 2), "hi");
  go_remote();
  color_print("hi", kBell, kEndLine);
  EXPECT_EQ(sent(), "hi\r\n\a");
}

TEST_F(OutputTest, NewLinesAndEraseWriteAtLeastOne) {
  go_remote();
  new_lines(0);
  new_lines(-4);
  new_lines(INT16_MIN);
  new_lines(2);
  EXPECT_EQ(sent(), "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(session().page_lines, 5);
  caller.forget_received();
  erase_chars(0);
  erase_chars(2);
  EXPECT_EQ(sent(), "\b \b\b \b\b \b");
}

TEST_F(OutputTest, ClearScreenSendsTheClearForTheTerminalMode) {
  auto& s = hw::local_screen();
  s.set_cursor(24, 1);
  s.write("status");
  s.set_cursor(1, 1);
  SENDTEXT("text");
  clear_screen();  // local: nothing is sent
  EXPECT_EQ(s.row_text(1), std::string(80, ' '));
  EXPECT_EQ(s.row_text(24).substr(0, 6), "status");
  go_remote();
  session().ansi_mode = 1;
  clear_screen();
  session().ansi_mode = 0;
  clear_screen();
  // Colour and the positioned mono layout home the cursor after the clear;
  // before a layout is chosen it is the form feed alone; the plain-text
  // layout follows its form feed with the ANSI clear and home.
  session().mono_layout = true;
  clear_screen();
  session().mono_layout = false;
  session().plain_layout = true;
  clear_screen();
  EXPECT_EQ(sent(), "\x1b[0m\x1b[2J\x1b[H\f\x1b[2J\x1b[H\f\x1b[2J\x1b[H");
}

TEST_F(OutputTest, AnsiPrintOnlyForAnAnsiCaller) {
  go_remote();
  ansi_print("\x1b[0;1;32m");
  session().ansi_mode = 1;
  ansi_print("\x1b[0;1;32m");
  EXPECT_EQ(sent(), "\x1b[0;1;32m");
}

TEST_F(OutputTest, GotoxySendsThePositionToARemoteCaller) {
  GOTOXY(8, 26);
  EXPECT_TRUE(sent().empty());
  go_remote();
  GOTOXY(21, 25);
  EXPECT_EQ(sent(), "\x1b[21;25H");
  EXPECT_EQ(hw::local_screen().cursor_row(), 21);
  EXPECT_EQ(hw::local_screen().cursor_col(), 25);
}

}  // namespace
