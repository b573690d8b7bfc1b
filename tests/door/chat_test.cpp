// The sysop's chat, driven from both ends: the sysop on the scripted local
// keyboard, the caller on the far end of the line.
#include <gtest/gtest.h>

#include <string>

#include "door/chat.h"
#include "door/input.h"
#include "door/line_session.h"
#include "door/output.h"
#include "support/scripted_keyboard.h"
#include "hw/console/keys.h"

namespace {

using testing_support::ScriptedKeyboard;
using testing_support::keys_of;
using testing_support::LineSession;

const std::string kCyan = "\x1b[0;1;36m";
const std::string kGreen = "\x1b[0;1;32m";
const std::string kWhite = "\x1b[0;1;37m";
const std::string kYellow = "\x1b[0;1;33m";
const std::string kGreeting = "\r\n\r\nHi, This is Jane Doe\r\n\r\n\x07";

class ChatTest : public LineSession {
 protected:
  void SetUp() override {
    LineSession::SetUp();
    script.attach(caller);
    session().sysop_name = "Jane Doe";
    session().page_length = 23;
  }
  // F10 in an input wait: the chat runs, then the key code poll_key hands back.
  int16_t chat() {
    script.type_ahead(hw::key::kF10);
    return poll_key();
  }
  // What the caller saw after the greeting.
  std::string after_greeting() {
    std::string saw = caller_saw();
    size_t at = saw.find(kGreeting);
    return at == std::string::npos ? "<no greeting>" + saw : saw.substr(at + kGreeting.size());
  }
  int row_of(const std::string& text) const {
    for (int r = 1; r <= hw::kWindowRows; ++r)
      if (hw::local_screen().row_text(r).find(text) != std::string::npos) return r;
    return 0;
  }
  ScriptedKeyboard script{clock};
  hw::Console console{&script};
};

TEST_F(ChatTest, BothSidesTypeInTheirColoursAndTheWaitGetsAnEnter) {
  script.type("Hi").caller("yo").type(hw::key::kEscape);
  EXPECT_EQ(chat(), hw::key::kEnter);
  EXPECT_EQ(caller_saw(), kCyan + kGreeting + kGreen + "Hi" + kWhite + "yo" + kGreen + kYellow);
  EXPECT_FALSE(session().chat_active);
  // On the local screen: the greeting, then each side's letters in its colour.
  EXPECT_EQ(hw::local_screen().row_text(3).substr(0, 21), "Hi, This is Jane Doe ");
  const hw::Screen& s = hw::local_screen();
  EXPECT_EQ(s.row_text(5).substr(0, 5), "Hiyo ");
  EXPECT_EQ(s.cell(5, 1).attr, 0x0A);
  EXPECT_EQ(s.cell(5, 3).attr, 0x0F);
}

TEST_F(ChatTest, APlainCallerGetsNoColourSequences) {
  session().ansi_mode = 0;
  script.caller("ok").type(24);
  EXPECT_EQ(chat(), hw::key::kEnter);
  EXPECT_EQ(caller_saw(), kGreeting + "ok");
}

TEST_F(ChatTest, WithoutASysopNameTheGreetingSaysTheSysop) {
  session().sysop_name = "";
  script.type(hw::key::kEscape);
  chat();
  EXPECT_NE(caller_saw().find("Hi, This is  the Sysop...\r\n"), std::string::npos);
  EXPECT_EQ(session().sysop_name, " the Sysop...");
}

// Each case is one burst from one side, on a fresh chat line.
struct WrapCase {
  const char* name;
  bool from_caller;
  std::string burst;
  std::string echoed;    // what both screens were sent for it
  std::string row_one;   // the chat line it started on, as the sysop sees it
  std::string row_two;   // the line below
  int column;            // chat_column afterwards
};

class ChatWrapTest : public ChatTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ChatWrapTest, WrapsAtColumn75) {
  const WrapCase& c = GetParam();
  if (c.from_caller)
    script.caller(c.burst);
  else
    script.type(c.burst);
  script.then([&] {
    EXPECT_EQ(session().chat_column, c.column);
    script.type_ahead(hw::key::kEscape);
  });
  session().page_lines = 0;
  chat();
  std::string colour = c.from_caller ? kWhite : kGreen;
  EXPECT_EQ(after_greeting(), colour + c.echoed + kGreen + kYellow);
  auto padded = [](std::string text) {
    text.resize(80, ' ');
    return text;
  };
  EXPECT_EQ(hw::local_screen().row_text(5), padded(c.row_one));
  EXPECT_EQ(hw::local_screen().row_text(6), padded(c.row_two));
}

const std::string x71(71, 'x'), x75(75, 'x');
const std::string erase3 = "\b \b\b \b\b \b";

INSTANTIATE_TEST_SUITE_P(Cases, ChatWrapTest,
                         ::testing::Values(
                             // The word being typed moves whole; the blank before it stays behind.
                             WrapCase{"MiddleOfAWord", true, x71 + " WORL", x71 + " WOR" + erase3 + "\r\nWORL", x71,
                                      "WORL", 4},
                             WrapCase{"MiddleOfAWordTypedBySysop", false, x71 + " WORLD",
                                      x71 + " WOR" + erase3 + "\r\nWORLD", x71, "WORLD", 5},
                             // Nothing to move: the overflowing character alone starts the line.
                             WrapCase{"LineWithoutBlanks", false, x75 + "y", x75 + "\r\ny", x75, "y", 1},
                             // A blank on a full line ends it instead of showing.
                             WrapCase{"BlankAtColumn75", true, x75 + " z", x75 + "\r\nz", x75, "z", 1},
                             // Backspace at the start of a line does nothing; delete erases too.
                             WrapCase{"BackspaceAtTheStart", true, "ab\r\bc\x7f", "ab\r\nc\b \b", "ab", "", 0},
                             WrapCase{"LowerCaseStays", true, "hello there", "hello there", "hello there", "", 11}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bursts from both sides in turn, each taken at its own wait; the screens
// afterwards, from the first chat line down.
struct Burst {
  bool from_caller;
  std::string text;
};
struct WrapAfterCase {
  const char* name;
  std::vector<Burst> bursts;
  std::vector<std::string> rows;
  int column;
};
void PrintTo(const WrapAfterCase& c, std::ostream* os) { *os << c.name; }

class ChatWrapAfterTest : public ChatTest, public ::testing::WithParamInterface<WrapAfterCase> {};

TEST_P(ChatWrapAfterTest, TheMovedWordIsTheWordOnTheScreen) {
  const WrapAfterCase& c = GetParam();
  for (const Burst& b : c.bursts) {
    if (b.from_caller)
      script.caller(b.text);
    else
      script.type(b.text);
  }
  script.then([&] {
    EXPECT_EQ(session().chat_column, c.column);
    script.type_ahead(hw::key::kEscape);
  });
  chat();
  // The caller's screen is the sysop's: both are drawn from what was sent.
  hw::Screen callers;
  callers.write(caller_saw());
  for (size_t i = 0; i < c.rows.size(); ++i) {
    int row = 5 + static_cast<int>(i);
    std::string want = c.rows[i];
    want.resize(80, ' ');
    EXPECT_EQ(hw::local_screen().row_text(row), want) << "row " << row;
    EXPECT_EQ(callers.row_text(row), want) << "the caller's row " << row;
  }
}

const std::string erase4 = "\b\b\b\b";
const std::string q72(72, 'q');
const std::string letters80 = [] {
  std::string t;
  for (int i = 0; i < 8; ++i) t += "ABCDEFGHIJ";
  return t;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatWrapAfterTest,
    ::testing::Values(
        // " def" erased: it never comes back, and the line, now without a
        // blank, sends its overflowing letter down alone.
        WrapAfterCase{"ErasedLettersBySysop", {{false, "abc def" + erase4 + q72 + "YZ"}}, {"abc" + q72, "YZ"}, 2},
        WrapAfterCase{"ErasedLettersByCaller", {{true, "abc def" + erase4 + q72 + "YZ"}}, {"abc" + q72, "YZ"}, 2},
        // Erasing back into the word before the blank makes it the word typed.
        WrapAfterCase{"ErasedBackIntoTheWordBefore",
                      {{false, "one abc def" + erase4 + std::string(68, 'q') + "YZ"}},
                      {"one", "abc" + std::string(68, 'q') + "YZ"},
                      73},
        // Nothing of the other side's earlier line comes with the word.
        WrapAfterCase{"AfterTheCallersLine",
                      {{true, "hello WORLDWIDE web\r"}, {false, letters80}},
                      {"hello WORLDWIDE web", letters80.substr(0, 75), letters80.substr(75)},
                      5},
        WrapAfterCase{"AfterTheSysopsLine",
                      {{false, "hello WORLDWIDE web\r"}, {true, letters80}},
                      {"hello WORLDWIDE web", letters80.substr(0, 75), letters80.substr(75)},
                      5},
        // After a wrap, the next wrap moves the word typed since.
        WrapAfterCase{"AfterAnEarlierWrap",
                      {{true, x71 + " WORLDWIDE web " + std::string(58, 'z') + " next"}},
                      {x71, "WORLDWIDE web " + std::string(58, 'z'), "next"},
                      4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatTest, WrappedAndEndedLinesCountForThePager) {
  session().page_lines = 0;
  script.caller(x71 + " WORL").caller("\r").type(hw::key::kEscape);
  chat();
  // The greeting's line end, the word moved down, the Enter.
  EXPECT_EQ(session().page_lines, 3);
}

// How a chat ends: Escape or Ctrl-X as the last key taken in a pass.
struct EndCase {
  const char* name;
  bool from_caller;
  std::string burst;
  bool ends;
};

class ChatEndTest : public ChatTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ChatEndTest, EndsOnlyOnTheLastKeyOfAPass) {
  const EndCase& c = GetParam();
  // The caller's line then stays quiet a while: an ESC at its end is an
  // Escape only once nothing has followed it.
  if (c.from_caller) {
    script.caller(c.burst);
    if (c.burst.back() == '\x1b') script.then([] {});
  } else {
    script.type(c.burst);
  }
  script.type(hw::key::kEscape);  // ends a chat that went on
  EXPECT_EQ(chat(), hw::key::kEnter);
  EXPECT_EQ(script.steps_left(), c.ends ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatEndTest,
    ::testing::Values(EndCase{"SysopEscape", false, "\x1b", true}, EndCase{"SysopCtrlX", false, "\x18", true},
                      EndCase{"CallerEscape", true, "\x1b", true}, EndCase{"CallerCtrlX", true, "\x18", true},
                      // A cursor key is no Escape, nor is an Escape a key follows.
                      EndCase{"CallerCursorKey", true, "\x1b[A", false},
                      EndCase{"CallerEscapeThenALetter", true, "\x1bz", false},
                      EndCase{"CallerCtrlXThenALetter", true, "\x18z", false},
                      // The sysop's keys after an Escape wait for the next pass.
                      EndCase{"SysopEscapeThenMore", false, "\x1bq", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A caller's cursor key is one key press that shows nothing and does not end
// the chat, sent whole or a byte at a time; a lone Escape does end it, once
// nothing has followed it for the pause.
TEST_F(ChatTest, ACallersCursorKeyIsDroppedWholeAndOnlyALoneEscapeEndsTheChat) {
  script.caller("\x1b[A").caller("\x1b").caller("O").caller("B").caller("ok").caller("\x1b").then([] {});
  script.type(hw::key::kEscape);  // a chat the caller did not end
  EXPECT_EQ(chat(), hw::key::kEnter);
  EXPECT_EQ(after_greeting(), kWhite + "ok" + kWhite + kYellow) << "the Escape's pass has its colour too";
  EXPECT_EQ(script.steps_left(), 1u) << "the caller's lone Escape ended the chat";
}

// The sysop types a word at once: it reaches the caller as one burst, with
// one colour sequence in front of it.
TEST_F(ChatTest, AWordTheSysopTypesAtOnceGetsOneColourSequence) {
  script.type("hello world").type(hw::key::kEscape);
  chat();
  std::string saw = after_greeting();
  EXPECT_EQ(count(saw, kGreen), 2) << "one for the word, one for the Escape's pass";
  EXPECT_EQ(saw, kGreen + "hello world" + kGreen + kYellow);
}

TEST_F(ChatTest, CallerBytesWaitingWhileTheSysopTypesFollowInTheCallersColour) {
  script.both(keys_of("ab"), "cd").type(hw::key::kEscape);
  chat();
  // The sysop's keys are served first; the caller's bytes wait in the ring
  // for the caller's own burst.
  EXPECT_EQ(after_greeting(), kGreen + "ab" + kWhite + "cd" + kGreen + kYellow);
}

TEST_F(ChatTest, TheChatsMinutesAreGivenBackAndNoLimitRunsMeanwhile) {
  session().minutes_granted = 30;
  at_second(120);
  time_check();
  ASSERT_EQ(session().minutes_left, 28);
  script.type("hello").then([&] {
    clock.advance(7 * 60);  // seven minutes of talk, far past the inactivity limit
    script.type_ahead(keys_of("bye"));
  }).then([&] {
    time_check();
    EXPECT_EQ(session().minutes_left, 28) << "the clock stands still for the caller";
    script.type_ahead(hw::key::kEscape);
  });
  EXPECT_EQ(chat(), hw::key::kEnter);
  EXPECT_EQ(session().time_adjust, 7);
  EXPECT_EQ(session().minutes_left, 28);
  EXPECT_EQ(session().last_key_seconds, GETTIME());
  EXPECT_EQ(caller_saw().find("No response"), std::string::npos);
}

TEST_F(ChatTest, TheChatWaitsInsteadOfSpinning) {
  // Five waits with nothing typed: each one blocks for the door's poll time.
  for (int i = 0; i < 5; ++i) script.then([] {});
  script.type(hw::key::kEscape);
  double before = clock.monotonic_seconds();
  chat();
  EXPECT_EQ(script.waits(), 6);
  EXPECT_DOUBLE_EQ(clock.monotonic_seconds() - before, 5.0);
}

TEST_F(ChatTest, TheEnterEndsALineInputWithWhatWasTyped) {
  script.type_ahead(keys_of("ab"));
  script.type_ahead(hw::key::kF10);
  script.caller("hi").type(hw::key::kEscape);
  std::string field(10, ' ');
  line_input(field);
  EXPECT_EQ(field, "AB");
}

TEST_F(ChatTest, F10InsideTheChatDoesNothing) {
  script.type({hw::key::kF10, 'k'}).type(hw::key::kEscape);
  chat();
  std::string saw = caller_saw();
  EXPECT_EQ(count(saw, "Hi, This is"), 1);
  EXPECT_EQ(after_greeting(), kGreen + "k" + kGreen + kYellow);
}

TEST_F(ChatTest, TheSysopsOtherKeysStillWork) {
  script.type({hw::key::kUp, hw::key::kEnd, 'k'}).type(hw::key::kEscape);
  chat();
  EXPECT_EQ(session().time_adjust, 5);
  EXPECT_FALSE(session().status_user_shown);
  EXPECT_NE(hw::local_screen().row_text(24).find("[F5] = Dos Shell"), std::string::npos);
}

TEST_F(ChatTest, ALostCarrierEndsTheCallFromInsideTheChat) {
  script.caller("bye").then([&] { caller.hang_up(); });
  EXPECT_TRUE(ends([&] { chat(); }));
  EXPECT_TRUE(screen_shows("* Lost Carrier *"));
  EXPECT_FALSE(hw::comm_is_open());
}

TEST_F(ChatTest, F10DuringOutputChatsAndTheEnterIsDropped) {
  script.type_ahead(hw::key::kF10);
  script.type("hi").type(hw::key::kEscape);
  color_print("Line one", kNoBell, kEndLine);  // the line end serves the waiting F10
  color_print("Line two", kNoBell, kEndLine);
  std::string saw = caller_saw();
  size_t greeting = saw.find(kGreeting), second = saw.find("Line two");
  ASSERT_NE(greeting, std::string::npos) << saw;
  EXPECT_LT(saw.find("Line one\r\n"), greeting);
  EXPECT_LT(greeting, second);
  EXPECT_EQ(saw.substr(second - kYellow.size(), kYellow.size()), kYellow);
}

}  // namespace
