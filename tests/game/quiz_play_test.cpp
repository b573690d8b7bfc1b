// Whole quizzes through the real main sequence: a local player types at each
// prompt and the test reads the in-memory screen, in the full-screen frame
// and in the plain line-by-line layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "door/shell.h"
#include "game/game.h"
#include "hw/console/keys.h"
#include "quizdb/game_state.h"
#include "game/quiz_caller.h"
#include "quizdb/editor_script.h"

namespace {

using namespace quiz_testing;
using testing_support::keys_of;
using editor_testing::count_of;

const std::vector<std::string> kColour = {"NODE=1", "LOCAL"};
const std::vector<std::string> kColourOff = {"NODE=1", "LOCAL", "COLOR", "OFF"};

constexpr uint8_t kBrightYellow = 0x0E, kBrightWhite = 0x0F, kBrightCyan = 0x0B, kBlinkingRed = 0x8C;

// A mask written with "#" as the plain layout shows it, in the frame's blocks.
std::string blocks(std::string mask) {
  std::replace(mask.begin(), mask.end(), '#', '\xb0');
  return mask;
}

const std::map<std::string, std::pair<std::string, std::string>> kMasks = {
    {"RHETT BUTLER", {"##### #####", "#### #### ### ####"}},
    {"DAVE BOWMAN", {"#### ######", "####: # ##### #######"}},
    {"ETHAN EDWARDS", {"#### #####", "### #########"}},
};

std::string shown_character(const QuestionRecord& q) { return trim_right(q.character); }

std::string score_record(const std::string& name, const std::string& field) {
  std::string r = name;
  r.resize(49, ' ');
  return r + field + "    ";
}

const std::string kFreshTable = score_record("MR. TROVELL", "[   1 ]") + std::string(540, ' ');

// After the quiz: decline another try, then the key after the final table.
void decline_and_leave(QuizCaller& c) {
  c.then([] {
    EXPECT_TRUE(on_screen("Take another try at the Trovell Quiz? (Y/N) "));
    return "N";
  });
  c.then([] {
    EXPECT_TRUE(on_screen("==== TROVELL QUIZ TOP TEN ===="));
    EXPECT_TRUE(on_screen("Press [ Any Key ] to Continue"));
    return "";
  });
}

// A local player's quiz on a door of its own: the game-over limit and the
// question file as given, the harness that runs the door, and the player,
// who knows the answers to the stored questions unless told others.
struct LocalQuiz {
  explicit LocalQuiz(int limit = 5, const std::vector<QuestionRecord>& stored = three_questions())
      : LocalQuiz(limit, stored, stored) {}
  LocalQuiz(int limit, const std::vector<QuestionRecord>& stored, const std::vector<QuestionRecord>& known)
      : c(h, known) {
    door.write_local_ini(limit);
    door.write_questions(stored);
  }

  TempDoor door;
  DoorHarness h;
  QuizCaller c;
};

TEST(QuizPlayTest, FullScreenQuizWritesIntoTheFrame) {
  LocalQuiz quiz;
  auto& [door, h, c] = quiz;
  c.type("p");
  c.then([&] {
    const QuestionRecord& q = c.asked();
    EXPECT_EQ(screen().cursor_row(), 12);
    EXPECT_EQ(screen().cursor_col(), 26);
    EXPECT_EQ(cells(8, 26, 30), q.character);
    EXPECT_EQ(screen().cell(8, 26).attr, kBrightYellow);
    EXPECT_EQ(cells(10, 26, 10), "Movie     ");
    EXPECT_EQ(cells(10, 48, 2), " 1");
    EXPECT_EQ(screen().cell(10, 49).attr, kBrightWhite);
    EXPECT_EQ(cells(10, 61, 2), " 0");
    const auto& mask = kMasks.at(shown_character(q));
    EXPECT_EQ(cells(12, 26, 25), blocks(mask.first) + std::string(25 - mask.first.size(), ' '));
    EXPECT_EQ(cells(14, 26, 40), blocks(mask.second) + std::string(40 - mask.second.size(), ' '));
    EXPECT_EQ(screen().cell(12, 26).attr, kBrightWhite);
    // Until the first answer, the message cell keeps the frame's greeting.
    EXPECT_EQ(cells(21, 25, 27), "    Welcome to TROVELL!    ");
    return c.answer_now(true, true);
  });
  c.then([&] {
    EXPECT_EQ(screen().cursor_row(), 14);
    EXPECT_EQ(screen().cursor_col(), 26);
    EXPECT_EQ(cells(10, 61, 2), " 1");  // the score follows each answer
    return c.answer_now(false, true);
  });
  c.then([&] {
    EXPECT_EQ(cells(21, 25, 27), "   Type QUIT to End Quiz!  ");
    EXPECT_EQ(screen().cell(21, 28).attr, kBrightCyan);
    EXPECT_EQ(cells(10, 48, 2), " 2");
    EXPECT_EQ(cells(10, 61, 2), " 2");
    // The last question's answers are cleared by the new masks.
    const auto& mask = kMasks.at(shown_character(c.asked()));
    EXPECT_EQ(cells(12, 26, 25), blocks(mask.first) + std::string(25 - mask.first.size(), ' '));
    return c.answer_now(true, false);
  });
  c.title(true);
  c.question(true, false);
  c.then([] {
    EXPECT_EQ(cells(21, 25, 26), " Quiz Over! Press [ENTER] ");
    EXPECT_EQ(screen().cell(21, 26).attr, kBlinkingRed);
    EXPECT_EQ(cells(10, 48, 2), " 3");
    EXPECT_EQ(cells(10, 61, 2), " 4");
    return "";
  });
  decline_and_leave(c);
  EXPECT_EQ(h.run(kColour, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(c.steps_left(), 0u);

  // Every question once.
  std::set<std::string> asked(c.characters_asked().begin(), c.characters_asked().end());
  EXPECT_EQ(c.characters_asked().size(), 3u);
  EXPECT_EQ(asked, (std::set<std::string>{"RHETT BUTLER", "DAVE BOWMAN", "ETHAN EDWARDS"}));
  EXPECT_EQ(game().player_score, 4);
  // A local player has no name to record the score under: the table stays.
  EXPECT_EQ(door.read("TROVELL/TROVELL.SCR"), kFreshTable);
}

TEST(QuizPlayTest, PlainLayoutWritesLineByLine) {
  LocalQuiz quiz;
  auto& [door, h, c] = quiz;
  c.then([] {
    EXPECT_TRUE(on_screen("Select Display Option:"));
    return "3";
  });
  c.then([] {
    // No title box above the menu.
    EXPECT_FALSE(on_screen("\xdb"));
    return "P";
  });
  auto ask_actor = [&](const std::string& score, bool right) {
    c.then([&, score, right] {
      const QuestionRecord& q = c.asked();
      const auto& mask = kMasks.at(shown_character(q));
      EXPECT_EQ(trim_right(screen().row_text(1)), "Type QUIT to end the Quiz...");
      EXPECT_EQ(trim_right(screen().row_text(2)), "");
      EXPECT_EQ(screen().row_text(3).substr(0, 41), "Character: " + q.character);
      EXPECT_EQ(trim_right(screen().row_text(4)), "Category : Movie");
      EXPECT_EQ(trim_right(screen().row_text(6)), "Score    :" + score);
      EXPECT_EQ(trim_right(screen().row_text(7)) + trim_right(screen().row_text(8)), "");
      EXPECT_EQ(trim_right(screen().row_text(9)), "Actor    : " + mask.first);
      // The backspaces put the cursor on the mask's first character.
      EXPECT_EQ(screen().cursor_row(), 9);
      EXPECT_EQ(screen().cursor_col(), 12);
      EXPECT_FALSE(on_screen("\xc4"));  // no frame
      return c.answer_now(true, right);
    });
  };
  auto ask_title = [&](bool right) {
    c.then([&, right] {
      const auto& mask = kMasks.at(shown_character(c.asked()));
      EXPECT_EQ(trim_right(screen().row_text(10)), "");
      EXPECT_EQ(trim_right(screen().row_text(11)), "Title    : " + mask.second);
      EXPECT_EQ(screen().cursor_col(), 12);
      return c.answer_now(false, right);
    });
  };
  // The score shown is the score before the question.
  ask_actor(" 0", true);
  ask_title(true);
  ask_actor(" 2", false);
  ask_title(false);
  ask_actor(" 2", true);
  ask_title(true);
  c.then([] {
    EXPECT_TRUE(on_screen(" Quiz Over! Press [ENTER] "));
    EXPECT_EQ(screen().cursor_col(), 27);
    return "";
  });
  decline_and_leave(c);
  EXPECT_EQ(h.run(kColourOff, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(game().display_mode, 1);
  EXPECT_EQ(c.characters_asked().size(), 3u);
  EXPECT_EQ(game().player_score, 4);
}

struct QuitCase {
  const char* name;
  bool plain;
  bool at_title;
  const char* typed;
  int score;
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }


class QuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitTest, QuitEndsTheQuizAndKeepsThePoints) {
  const QuitCase& p = GetParam();
  LocalQuiz quiz;
  auto& [door, h, c] = quiz;
  if (p.plain) c.type("3");
  c.type("P");
  c.question(true, true);
  if (p.at_title) c.actor(true);
  c.type(p.typed);
  if (!p.plain && p.at_title) {
    // Only a QUIT at the title of the frame gets a prompt: cyan, one column
    // further right than the quiz-over prompt.
    c.then([] {
      EXPECT_EQ(cells(21, 25, 27), "  Quiz Over! Press [ENTER] ");
      EXPECT_EQ(screen().cell(21, 27).attr, kBrightCyan);
      return "";
    });
  }
  decline_and_leave(c);
  EXPECT_EQ(h.run(p.plain ? kColourOff : kColour, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(c.steps_left(), 0u);
  EXPECT_EQ(game().player_score, p.score);
}

INSTANTIATE_TEST_SUITE_P(Prompts, QuitTest,
                         ::testing::Values(QuitCase{"FrameActor", false, false, "QUIT", 2},
                                           QuitCase{"FrameTitle", false, true, "quit", 3},
                                           QuitCase{"PlainActor", true, false, "quit", 2},
                                           QuitCase{"PlainTitle", true, true, "QUIT", 3}),
                         [](const auto& info) { return info.param.name; });

struct MissCase {
  const char* name;
  std::vector<std::pair<bool, bool>> answers;  // actor right, title right
  int score;
};
void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }


class MissLimitTest : public ::testing::TestWithParam<MissCase> {};

// The limit is looked at only between questions.
TEST_P(MissLimitTest, QuizEndsBeforeTheNextQuestion) {
  const MissCase& p = GetParam();
  LocalQuiz quiz(2);
  auto& [door, h, c] = quiz;
  c.type("P");
  for (auto [actor, title] : p.answers) c.question(actor, title);
  c.then([&] {
    EXPECT_EQ(cells(21, 25, 26), " Quiz Over! Press [ENTER] ");
    EXPECT_EQ(cells(10, 48, 2), " " + std::to_string(p.answers.size()));
    return "";
  });
  decline_and_leave(c);
  EXPECT_EQ(h.run(kColour, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(c.characters_asked().size(), p.answers.size());
  EXPECT_EQ(game().player_score, p.score);
}

INSTANTIATE_TEST_SUITE_P(
    LimitOfTwo, MissLimitTest,
    ::testing::Values(MissCase{"BothOfTheFirst", {{false, false}}, 0},
                      MissCase{"ActorThenTitle", {{false, true}, {true, false}}, 2},
                      // Reached at an actor, the title is still asked.
                      MissCase{"ReachedAtTheActor", {{true, false}, {false, true}}, 2}),
    [](const auto& info) { return info.param.name; });

struct NoQuestionCase {
  const char* name;
  std::vector<QuestionRecord> questions;
  int limit;
};
void PrintTo(const NoQuestionCase& c, std::ostream* os) { *os << c.name; }


class NoQuestionTest : public ::testing::TestWithParam<NoQuestionCase> {};

TEST_P(NoQuestionTest, QuizIsOverAtOnce) {
  const NoQuestionCase& p = GetParam();
  LocalQuiz quiz(p.limit, p.questions, three_questions());
  auto& [door, h, c] = quiz;
  c.type("P");
  c.then([] {
    EXPECT_EQ(cells(8, 26, 30), std::string(30, ' '));
    EXPECT_EQ(cells(21, 25, 26), " Quiz Over! Press [ENTER] ");
    return "";
  });
  decline_and_leave(c);
  EXPECT_EQ(h.run(kColour, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(c.steps_left(), 0u);
  // No points: the table is as it was made.
  EXPECT_EQ(door.read("TROVELL/TROVELL.SCR").substr(0, 120),
            score_record("MR. TROVELL", "[   1 ]") + std::string(60, ' '));
}

INSTANTIATE_TEST_SUITE_P(Cases, NoQuestionTest,
                         ::testing::Values(NoQuestionCase{"EmptyQuestionFile", {}, 5},
                                           NoQuestionCase{"LimitOfZero", three_questions(), 0}),
                         [](const auto& info) { return info.param.name; });

struct TypedCase {
  const char* name;
  const char* typed;
  int score;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }


class JudgingTest : public ::testing::TestWithParam<TypedCase> {};

// Only the whole answer, letter for letter, counts; the player's letters are
// folded to upper case on the way in.
TEST_P(JudgingTest, TitleWithBlanksAndPunctuation) {
  const TypedCase& p = GetParam();
  std::vector<QuestionRecord> one = {question("DAVE BOWMAN", "KEIR DULLEA", "2001: A SPACE ODYSSEY", "M")};
  LocalQuiz quiz(5, one);
  auto& [door, h, c] = quiz;
  c.type("P");
  c.actor(true);
  c.type(p.typed);
  c.type("");  // quiz over
  decline_and_leave(c);
  EXPECT_EQ(h.run(kColour, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(game().player_score, p.score);
}

INSTANTIATE_TEST_SUITE_P(Answers, JudgingTest,
                         ::testing::Values(TypedCase{"Exact", "2001: A SPACE ODYSSEY", 2},
                                           TypedCase{"LowerCase", "2001: a space odyssey", 2},
                                           TypedCase{"MissingColon", "2001 A SPACE ODYSSEY", 1},
                                           TypedCase{"ExtraBlankInside", "2001:  A SPACE ODYSSEY", 1},
                                           TypedCase{"LeadingBlank", " 2001: A SPACE ODYSSEY", 1},
                                           TypedCase{"MissingWord", "2001: A SPACE", 1}),
                         [](const auto& info) { return info.param.name; });

// Fields shorter than four columns cannot hold QUIT: the player can only answer.
TEST(QuizPlayTest, ShortFieldsCannotQuit) {
  std::vector<QuestionRecord> one = {question("HAL", "ABC", "XY", "M")};
  LocalQuiz quiz(5, one);
  auto& [door, h, c] = quiz;
  c.type("P");
  c.type("QUIT");
  c.then([] {
    EXPECT_EQ(cells(12, 26, 3), "QUI");
    EXPECT_EQ(screen().cursor_row(), 14);
    return "QUIT";
  });
  c.then([] {
    EXPECT_EQ(cells(14, 26, 2), "QU");
    EXPECT_EQ(cells(21, 25, 26), " Quiz Over! Press [ENTER] ");
    return "";
  });
  decline_and_leave(c);
  EXPECT_EQ(h.run(kColour, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(game().player_score, 0);
}

// A record that does not decode (plain text where the stored form belongs)
// ends the door through the error handler, as "Illegal function call".
TEST(QuizPlayTest, DamagedRecordIsReportedAsError5) {
  LocalQuiz quiz(5, {});
  auto& [door, h, c] = quiz;
  door.write("TROVELL/TROVELL.DAT", record_bytes(question("BROKEN", "!", std::string(40, 'A'), "M")));
  c.type("P");
  c.then([] {
    EXPECT_TRUE(on_screen("Hit [ENTER] to Continue : "));
    return "";
  });
  EXPECT_EQ(h.run(kColour, door.ini_path()), 2);
  EXPECT_FALSE(h.script_ended());
  std::string log = door.read("ERROR.LOG");
  EXPECT_NE(log.find("Trovell Quiz reports Kestrel error 5 (Illegal function call)"), std::string::npos) << log;
  EXPECT_NE(log.find("occured in program subroutine [ decode ]"), std::string::npos) << log;
}

// A letter other than M, R, S and T shows the category of the question before.
TEST(QuizPlayTest, CategoryByLetter) {
  std::vector<QuestionRecord> set = {question("A", "A", "A", "M"), question("B", "B", "B", "R"),
                                     question("C", "C", "C", "S"), question("D", "D", "D", "T"),
                                     question("E", "E", "E", " "), question("F", "F", "F", "m")};
  const std::map<std::string, std::string> kText = {
      {"A", "Movie     "}, {"B", "Radio     "}, {"C", "Stage     "}, {"D", "Television"}};
  LocalQuiz quiz(20, set);
  auto& [door, h, c] = quiz;
  c.type("P");
  std::string before(10, ' ');
  for (size_t i = 0; i < set.size(); ++i) {
    c.then([&] {
      std::string shown = trim_right(c.asked().character);
      std::string category = cells(10, 26, 10);
      EXPECT_EQ(category, kText.count(shown) ? kText.at(shown) : before) << shown;
      before = category;
      return c.answer_now(true, true);
    });
    c.title(true);
  }
  c.type("");
  decline_and_leave(c);
  EXPECT_EQ(h.run(kColour, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(game().player_score, 12);
}

// --- A sysop's break while an answer is typed ------------------------------

// The shell a sysop gets in a test: no terminal to hand over, a program that
// ends at once.
class StandInShell {
 public:
  StandInShell() {
    terminal_.available = [] { return true; };
    terminal_.suspend = [] {};
    terminal_.resume = [] {};
    const char* shell = std::getenv("SHELL");
    if (shell) old_shell_ = shell;
    had_shell_ = shell != nullptr;
    setenv("SHELL", "/bin/true", 1);
  }
  ~StandInShell() {
    if (had_shell_)
      setenv("SHELL", old_shell_.c_str(), 1);
    else
      unsetenv("SHELL");
  }
  const ShellTerminal* terminal() const { return &terminal_; }

 private:
  ShellTerminal terminal_;
  std::string old_shell_;
  bool had_shell_ = false;
};

struct BreakCase {
  const char* name;
  bool plain;
  bool at_title;
  bool shell;  // F5; else a chat (F10, a word, Escape)
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class SysopBreakTest : public ::testing::TestWithParam<BreakCase> {};

// With a limit of one miss, a break taken as the answer would end the quiz
// after the first question. Instead the screen is drawn again as it stood
// and the answer is typed on.
TEST_P(SysopBreakTest, IsNeverAnAnswer) {
  const BreakCase& p = GetParam();
  StandInShell shell;
  LocalQuiz quiz(1);
  auto& [door, h, c] = quiz;
  h.choices.shell_terminal = shell.terminal();
  if (p.plain) c.type("3");
  c.type("P");
  if (p.at_title) c.actor(true);
  std::string answer;
  c.press([&] {
    answer = trim_right(p.at_title ? c.asked().title : c.asked().actor);
    if (!p.at_title) c.answer_now(true, true);  // counts the question as asked
    return keys_of(answer.substr(0, 3));
  });
  if (p.shell) {
    c.press({hw::key::kF5});
  } else {
    c.press({hw::key::kF10});
    c.press(keys_of("hello"));
    c.press({hw::key::kEscape});
  }
  c.press([&] {
    const QuestionRecord& q = c.asked();
    auto masked = [](const std::string& typed, const std::string& whole) {
      std::string m = whole;
      for (char& ch : m)
        if ((ch >= '0' && ch <= '9') || (ch >= '@' && ch <= 'Z')) ch = '\xb0';
      return typed + m.substr(typed.size());
    };
    std::string actor = trim_right(q.actor), title = trim_right(q.title);
    std::string shown_actor = p.at_title ? actor : masked(answer.substr(0, 3), actor);
    std::string shown_title = p.at_title ? masked(answer.substr(0, 3), title) : masked("", title);
    EXPECT_FALSE(on_screen("Hi, This is")) << screen_text();
    EXPECT_FALSE(on_screen("I'm Back!")) << screen_text();
    if (p.plain) {
      std::replace(shown_actor.begin(), shown_actor.end(), '\xb0', '#');
      std::replace(shown_title.begin(), shown_title.end(), '\xb0', '#');
      EXPECT_EQ(trim_right(screen().row_text(1)), "Type QUIT to end the Quiz...");
      EXPECT_EQ(screen().row_text(3).substr(0, 41), "Character: " + q.character);
      EXPECT_EQ(trim_right(screen().row_text(4)), "Category : Movie");
      EXPECT_EQ(trim_right(screen().row_text(5)), "Question : 1");
      EXPECT_EQ(trim_right(screen().row_text(6)), "Score    : 0");
      EXPECT_EQ(trim_right(screen().row_text(9)), "Actor    : " + shown_actor);
      if (p.at_title) {
        EXPECT_EQ(trim_right(screen().row_text(11)), "Title    : " + shown_title);
      }
      EXPECT_EQ(screen().cursor_row(), p.at_title ? 11 : 9);
      EXPECT_EQ(screen().cursor_col(), 12 + 3);
    } else {
      EXPECT_EQ(cells(8, 26, 30), q.character);
      EXPECT_EQ(cells(10, 26, 10), "Movie     ");
      EXPECT_EQ(cells(10, 48, 2), " 1");
      EXPECT_EQ(cells(10, 61, 2), p.at_title ? " 1" : " 0");
      EXPECT_EQ(cells(12, 26, 25), shown_actor + std::string(25 - shown_actor.size(), ' '));
      EXPECT_EQ(cells(14, 26, 40), shown_title + std::string(40 - shown_title.size(), ' '));
      EXPECT_EQ(cells(21, 25, 27), "    Welcome to TROVELL!    ");
      EXPECT_EQ(screen().cell(14, 25).ch, ' ');
      EXPECT_EQ(screen().cursor_row(), p.at_title ? 14 : 12);
      EXPECT_EQ(screen().cursor_col(), 26 + 3);
    }
    std::vector<int> rest = keys_of(answer.substr(3));
    rest.push_back(13);
    return rest;
  });
  if (!p.at_title) c.title(true);
  c.then([&] {
    // Nothing was missed: the second question comes, with both points.
    if (p.plain) {
      EXPECT_EQ(trim_right(screen().row_text(5)), "Question : 2");
      EXPECT_EQ(trim_right(screen().row_text(6)), "Score    : 2");
    } else {
      EXPECT_EQ(cells(10, 48, 2), " 2");
      EXPECT_EQ(cells(10, 61, 2), " 2");
    }
    return c.answer_now(true, false);
  });
  c.title(false);
  c.type("");  // quiz over
  decline_and_leave(c);
  EXPECT_EQ(h.run(p.plain ? kColourOff : kColour, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(c.steps_left(), 0u);
  EXPECT_EQ(c.characters_asked().size(), 2u);
  EXPECT_EQ(game().player_score, 2);
}

INSTANTIATE_TEST_SUITE_P(Breaks, SysopBreakTest,
                         ::testing::Values(BreakCase{"ChatAtTheActor", false, false, false},
                                           BreakCase{"ShellAtTheTitle", false, true, true},
                                           BreakCase{"ShellAtTheActorPlain", true, false, true},
                                           BreakCase{"ChatAtTheTitlePlain", true, true, false}),
                         [](const auto& info) { return info.param.name; });

// A message of the door's own while a field of the frame is typed: the
// five-minute warning, for a caller on a pty line with six minutes.
struct WarningCase {
  const char* name;
  size_t step;  // the wait at which 90 seconds pass
  std::string typed_before;
  int row, col;  // where the typing goes on
};
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class FrameWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(FrameWarningTest, GoesBelowTheFrameAndTheTypingStaysInTheField) {
  const WarningCase& p = GetParam();
  editor_testing::RemoteSession s(0, 10);
  ASSERT_TRUE(s.line.ok());
  std::vector<QuestionRecord> one = {question("RICK BLAINE", "HUMPHREY BOGART", "CASABLANCA", "M")};
  s.door.write_questions(one);
  s.door.write("DOOR.SYS", editor_testing::door_sys(10, 6));
  const std::string warning = "You have less than 5 minutes left!";
  const std::string note_row = std::string(23, ' ') + warning + std::string(23, ' ');

  // The actor typed in two parts, and a key before the quiz-over prompt's
  // Enter, so that the warning can come in the middle of a field.
  s.steps({"P\r", "HUMPH", "REY BOGART\r", "CASABLANCA\r", "x", "\r", "N\r", " "});
  s.at_step(p.step, [&] {
    ASSERT_EQ(count_of(s.line.received(), warning), 0u);
    s.harness.clock.advance(90);  // 4.5 minutes left: the warning comes now
  });
  s.at_step(p.step + 1, [&] {
    // The caller's screen, drawn from what the caller was sent, and the sysop's.
    hw::Screen seen;
    seen.write(s.line.received());
    for (const hw::Screen* screen : {&hw::local_screen(), &seen}) {
      EXPECT_EQ(screen->row_text(23), note_row);
      EXPECT_EQ(screen->row_text(13).substr(11, 3), "\xc3\xc4\xc4") << "the frame is whole";
      EXPECT_EQ(screen->row_text(22).substr(23, 3), "\xc1\xc4\xc4");
      EXPECT_EQ(screen->row_text(p.row).substr(p.col - 1 - p.typed_before.size(), p.typed_before.size()),
                p.typed_before);
      EXPECT_EQ(screen->cursor_row(), p.row);
      EXPECT_EQ(screen->cursor_col(), p.col);
    }
    EXPECT_EQ(hw::local_screen().cell(23, 24).attr, 0x0C);  // bright red
  });
  EXPECT_EQ(s.run(), 0);
  EXPECT_FALSE(s.harness.script_ended());
  EXPECT_EQ(count_of(s.line.received(), warning), 1u);
  EXPECT_EQ(game().player_score, 2);
}

INSTANTIATE_TEST_SUITE_P(Fields, FrameWarningTest,
                         ::testing::Values(WarningCase{"InTheActor", 1, "HUMPH", 12, 31},
                                           WarningCase{"AtTheQuizOverPrompt", 4, "] X", 21, 52}),
                         [](const auto& info) { return info.param.name; });

// The order of one quiz, seen through the first question and the work array
// the quiz leaves behind; seed 0 is the shuffle's own, from the time of day.
std::vector<int> quiz_order(hw::LocalTime start, unsigned seed = 0) {
  LocalQuiz quiz;
  auto& [door, h, c] = quiz;
  h.choices.shuffle_seed = seed;
  h.clock.start_at(start);
  c.type("P");
  c.type("QUIT");
  decline_and_leave(c);
  h.run(kColour, door.ini_path());
  EXPECT_FALSE(h.script_ended());
  std::vector<int> order;
  for (int i = 1; i <= 3; ++i) order.push_back(static_cast<int>(game().question_order.at(i)));
  return order;
}

TEST(ShuffleTest, EveryOrderIsAPermutationAndEachCanComeUp) {
  std::set<std::vector<int>> seen;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::vector<int> order = quiz_order({1992, 8, 25, 12, 0, 0}, seed);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{1, 2, 3})) << "seed " << seed;
    seen.insert(order);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST(ShuffleTest, SeededFromTheTimeOfDay) {
  // Only the seconds since midnight matter, not the date.
  for (int second = 0; second < 10; ++second)
    EXPECT_EQ(quiz_order({1992, 8, 25, 12, 0, second}), quiz_order({1994, 2, 3, 12, 0, second}));
  std::set<std::vector<int>> seen;
  for (int second = 0; second < 30; ++second) seen.insert(quiz_order({1992, 8, 25, 21, 30, second}));
  EXPECT_GT(seen.size(), 1u);
}

}  // namespace
