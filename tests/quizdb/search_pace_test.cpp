// The editor's search on a caller's line: its counter goes at the line's
// pace, Q or Escape stops it wherever it is, and a line that drops in the
// middle of it ends the call through the lost-carrier exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/line_session.h"
#include "hw/console/keys.h"
#include "quizdb/editor.h"
#include "quizdb/game_state.h"
#include "quizdb/questions.h"
#include "support/door_harness.h"
#include "support/scripted_keyboard.h"

namespace {

using testing_support::LineSession;
using testing_support::MemoryLine;
using testing_support::ScriptedKeyboard;
using testing_support::ScriptEnded;
using testing_support::TempDoor;

constexpr size_t npos = std::string::npos;
const std::string kRed = "\x1b[0;1;31m";
const std::string kBack = "\b\b\b\b\b";
const std::string kEnd = "No More Questions in the Database to Search!";
const std::string kClear = "\x1b[0m\x1b[2J\x1b[H";

std::string counter(int n) {
  std::string text = " " + std::to_string(n);
  text.resize(5, ' ');
  return text;
}

class SearchOnALine : public LineSession {
 protected:
  void SetUp() override {
    LineSession::SetUp();
    session().page_length = 23;
    session().ansi_cls = "\x1b[0m\x1b[2J";
    game().editor_level = 0;
    door.write_questions(std::vector<QuestionRecord>(
        kRecords, testing_support::question("SAM SPADE", "HUMPHREY BOGART", "THE MALTESE FALCON", "M")));
    open_question_file(door.path("TROVELL/TROVELL.DAT"), QuestionAccess::Read);
    game().question_count = count_questions();
  }
  void TearDown() override {
    hw::close_all_files();
    LineSession::TearDown();
  }

  // The editor with what the caller typed ahead, until it waits with nothing
  // more to come. True when the call ended (the lost-carrier exit).
  bool run_editor(const std::string& typed) {
    caller.send(typed);
    try {
      editor();
    } catch (const ScriptEnded&) {
    } catch (const ProgramEnd&) {
      return true;
    }
    return false;
  }
  // What the caller got from the search text's prompt on.
  std::string listing() const {
    std::string all = caller_saw();
    size_t at = all.find("Enter search string: ");
    return at == npos ? "" : all.substr(at);
  }

  static constexpr int kRecords = 600;
  TempDoor door;
  ScriptedKeyboard keys{clock};
  hw::Console console{&keys};
};

TEST_F(SearchOnALine, ALineOfUnknownSpeedGetsEveryNumber) {
  run_editor("S\rC\rZZZZ\r");
  std::string got = listing();
  EXPECT_EQ(count(got, kBack), kRecords);
  EXPECT_NE(got.find(kRed + counter(1) + kBack + kRed + counter(2) + kBack), npos);
}

// The test's clock stands still, so a line of a known speed never has the
// time to carry the heading: the caller gets the last number alone, right
// before the closing message, and the local screen has it too.
TEST_F(SearchOnALine, ASlowLineGetsTheNumbersItCanCarryAndAlwaysTheLast) {
  hw::comm_set_speed(2400);
  run_editor("S\rC\rZZZZ\r");
  std::string got = listing();
  EXPECT_LE(count(got, kBack), 2) << got;
  EXPECT_NE(got.find(counter(kRecords) + kBack + kRed + "\r\n\r\n" + kEnd), npos) << got;
}

struct StopCase {
  const char* name;
  std::string typed_ahead;  // after the search text and its Enter
  bool stops;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SearchStopKeys : public SearchOnALine, public ::testing::WithParamInterface<StopCase> {};

// Typed in the same breath as the search text, the key is waiting when the
// search looks for the first time: it stops there and shows that number
// before the screen is cleared, and the menu follows.
TEST_P(SearchStopKeys, StopTheSearchWhereItIs) {
  const StopCase& c = GetParam();
  run_editor("S\rC\rZZZZ\r" + c.typed_ahead);
  std::string got = listing();
  if (!c.stops) {
    EXPECT_NE(got.find(kEnd), npos) << "the search ran to its end";
    return;
  }
  EXPECT_EQ(got.find(kEnd), npos) << got;
  EXPECT_NE(got.find(kRed + counter(1) + kClear), npos) << got;
  EXPECT_NE(got.find("Selection :"), npos) << "back at the menu";
}

INSTANTIATE_TEST_SUITE_P(Keys, SearchStopKeys,
                         ::testing::Values(StopCase{"Q", "Q", true}, StopCase{"LowerCaseQ", "q", true},
                                           StopCase{"Escape", "\x1b", true},
                                           StopCase{"QBehindOtherKeys", "xyQ", true},
                                           StopCase{"CursorKey", "\x1b[A", false},
                                           StopCase{"Ss3FunctionKey", "\x1bOP", false},
                                           StopCase{"OtherKeys", "xy", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sysop types the search text locally, and Escape behind it.
TEST_F(SearchOnALine, TheSysopsEscapeStopsItToo) {
  keys.then([&] { keys.type_ahead("ZZZZ\r").type_ahead(hw::key::kEscape); });
  run_editor("S\rC\r");
  std::string got = listing();
  EXPECT_EQ(got.find(kEnd), npos) << got;
  EXPECT_NE(got.find("Selection :"), npos);
}

// A line in memory that drops once the search's heading has reached it.
class DropsDuringTheSearch : public hw::Line {
 public:
  explicit DropsDuringTheSearch(std::string& sent) : sent_(sent) {}
  int fd() const override { return -1; }
  bool send(std::string_view bytes) override {
    if (gone()) return false;
    sent_.append(bytes);
    return true;
  }
  long receive(uint8_t* buf, size_t max) override {
    if (gone()) return -1;
    size_t n = std::min(max, typed_.size());
    std::copy_n(typed_.begin(), n, buf);
    typed_.erase(0, n);
    return static_cast<long>(n);
  }
  bool carrier() override { return !gone(); }
  void release() override {}

 private:
  bool gone() const { return sent_.find("Question     :") != npos; }
  std::string& sent_;
  std::string typed_ = "S\rC\rZZZZ\r";
};

TEST_F(SearchOnALine, AHangUpInTheMiddleEndsTheCallThroughTheLostCarrierExit) {
  std::string sent;
  hw::comm_attach(std::make_unique<DropsDuringTheSearch>(sent));
  bool ended = false;
  try {
    editor();
  } catch (const ProgramEnd&) {
    ended = true;
  } catch (const ScriptEnded&) {
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(screen_shows("Lost Carrier")) << "the lost-carrier exit's message";
  EXPECT_FALSE(screen_shows(kEnd)) << "the search did not run on to its end";
}

}  // namespace
