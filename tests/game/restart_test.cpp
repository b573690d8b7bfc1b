// The program starting over after the database editor: set-up, settings and
// file checks again, every variable fresh, and a remote caller's line kept
// open, type-ahead included, until the program really ends.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "door/session.h"
#include "hw/console/keys.h"
#include "hw/line/comm.h"
#include "quizdb/editor_script.h"
#include "quizdb/game_state.h"
#include "support/door_process.h"

namespace {

using editor_testing::CallerLine;
using editor_testing::count_of;
using editor_testing::LocalSession;
using editor_testing::question;
using editor_testing::RemoteSession;
using editor_testing::stored_bytes;
using editor_testing::stored_file;
using editor_testing::TempDoor;
using editor_testing::three_questions;

const char* const kGreeting = "  Would you like to:";
const char* const kBanner = "The Dalvane Trovell Quiz (08/25/92)";
const char* const kRefusal = "Sorry!  Higher access required...";

bool fresh_greeting(const hw::Screen& s) {
  std::string text = editor_testing::screen_text(s);
  return s.row_text(2).substr(2, 42) == std::string(42, '\xdb') && count_of(text, kGreeting) == 1 &&
         text.find("Dalvane Trovell Quiz Utilities") == std::string::npos;
}

TEST(RestartTest, QuittingTheEditorStartsTheProgramOver) {
  LocalSession s;
  s.door.write_questions(three_questions());
  s.answers({"E", "Q", "E", "Q", "Q"});
  s.at_prompt(0, [&] { s.harness.keys.type(hw::key::kUp); });  // the sysop gives five minutes
  s.at_prompt(1, [&] {
    EXPECT_EQ(session().time_adjust, 5);
    EXPECT_EQ(game().game_over_limit, 5);
    // While the editor is open: new settings, no score file, and a question
    // added by another node.
    s.door.write("DALVANE.INI", s.door.read("DALVANE.INI") + "trovell game over=9\r\n");
    std::filesystem::remove(s.door.path("TROVELL/TROVELL.SCR"));
    s.door.write("TROVELL/TROVELL.DAT",
                 s.door.read("TROVELL/TROVELL.DAT") + stored_bytes(question("NEW", "ACTOR", "TITLE", "S")));
  });
  s.at_prompt(2, [&] {
    EXPECT_EQ(session().time_adjust, 5) << "the sysop's minutes are the call's";
    EXPECT_EQ(game().game_over_limit, 9);
    EXPECT_EQ(game().question_count, 4);
    EXPECT_EQ(s.door.read("TROVELL/TROVELL.SCR").size(), 600u);
  });
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());
  EXPECT_TRUE(fresh_greeting(s.screens[0]));
  EXPECT_TRUE(fresh_greeting(s.screens[2]));
  EXPECT_NE(s.row(3, 3).find("There are 4 questions in the TROVELL database."), std::string::npos);
  EXPECT_TRUE(fresh_greeting(s.screens[4]));
}

TEST(RestartTest, ARefusedCallerIsStartedOverAtTheMenu) {
  LocalSession s(5);  // above the local session's security level 0
  s.door.write_questions(three_questions());
  s.answers({"E", "Q"});
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());
  EXPECT_EQ(s.text(0).find("[E]dit quiz database"), std::string::npos);
  EXPECT_TRUE(fresh_greeting(s.screens[1]));
  EXPECT_EQ(s.door.read("TROVELL/TROVELL.DAT"), stored_file(three_questions()));
}

TEST(RestartTest, AnEditorOnlyRunEntersTheEditorAgainAfterEachQuit) {
  RemoteSession s(1, 10);
  ASSERT_TRUE(s.line.ok());
  s.door.write_questions(three_questions());
  s.steps({"Q\r", "Q\r", ""});
  s.at_step(2, [&] { s.line.hang_up(); });  // such a run ends only with the call
  EXPECT_EQ(s.run(), 0);
  EXPECT_FALSE(s.harness.script_ended());
  EXPECT_EQ(s.waits, 3u);
  const std::string& sent = s.line.received();
  EXPECT_EQ(count_of(sent, "Dalvane Trovell Quiz Utilities"), 3u);
  EXPECT_EQ(count_of(sent, kGreeting), 0u);
  EXPECT_TRUE(s.harness.screen_contains("* Lost Carrier *"));
}

TEST(RestartTest, TheCallsClockGoesOnThroughEachRestart) {
  RemoteSession s(20, 10);  // every E is refused, and the program starts over
  ASSERT_TRUE(s.line.ok());
  s.door.write_questions(three_questions());
  // Five minutes granted: the warning comes at the first look at the clock.
  s.door.write("DOOR.SYS", editor_testing::door_sys(10, 5));
  const std::string warning = "You have less than 5 minutes left!";

  s.steps({"X\r", "E\r", "E\r", "Q\r"});
  s.at_step(0, [&] {
    s.harness.keys.type_ahead(hw::key::kUp);  // served at the menu shown again
    s.harness.clock.advance(120);
  });
  s.at_step(1, [&] {
    EXPECT_EQ(session().time_adjust, 5);
    EXPECT_EQ(session().minutes_left, 8);
  });
  s.at_step(2, [&] {
    EXPECT_EQ(count_of(s.line.received(), kRefusal), 1u);
    EXPECT_EQ(session().time_adjust, 5);
    EXPECT_EQ(session().minutes_left, 8) << "the restart gave no fresh time";
    s.harness.clock.advance(60);
  });
  s.at_step(3, [&] {
    EXPECT_EQ(count_of(s.line.received(), kRefusal), 2u);
    EXPECT_EQ(session().minutes_left, 7);
  });
  EXPECT_EQ(s.run(), 0);
  EXPECT_FALSE(s.harness.script_ended());
  EXPECT_EQ(s.waits, 4u);
  EXPECT_EQ(count_of(s.line.received(), kGreeting), 4u);  // the X shows the menu again
  EXPECT_EQ(count_of(s.line.received(), warning), 1u) << "once a call";
}

TEST(RestartTest, TheCallersLineStaysOpenAcrossTheRestart) {
  // The Q for the restarted menu is typed ahead together with the answer
  // that leaves the editor: it must survive the restart.
  struct Case {
    const char* name;
    int editor_level;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"after the editor", 0, {"E\r", "Q\rQ\r"}},
      {"after a refusal", 20, {"E\rQ\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteSession s(c.editor_level, 10);
    ASSERT_TRUE(s.line.ok());
    s.door.write_questions(three_questions());
    s.steps(c.steps);
    EXPECT_EQ(s.run(), 0);
    EXPECT_FALSE(s.harness.script_ended());
    EXPECT_EQ(s.waits, c.steps.size());  // the restarted menu never waited
    EXPECT_EQ(hw::comm_settings().open_count, 1);
    EXPECT_TRUE(s.line.released_by_door());

    const std::string& sent = s.line.received();
    EXPECT_EQ(count_of(sent, kGreeting), 2u);
    size_t second = sent.rfind(kGreeting);
    size_t refusal = sent.find(kRefusal);
    if (c.editor_level > 10) {
      ASSERT_NE(refusal, std::string::npos);
      EXPECT_EQ(sent.substr(refusal + std::string(kRefusal).size(), 3), "\r\n\a");
      EXPECT_LT(refusal, second);
    } else {
      EXPECT_EQ(refusal, std::string::npos);
      EXPECT_LT(sent.find("Dalvane Trovell Quiz Utilities"), second);
    }
    // The restart clears the caller's screen before greeting again, and the
    // banner comes once, at the real end.
    EXPECT_NE(sent.rfind("\x1b[0m\x1b[2J", second), std::string::npos);
    EXPECT_GT(sent.rfind("\x1b[0m\x1b[2J", second), sent.find(kGreeting));
    EXPECT_EQ(count_of(sent, kBanner), 1u);
    EXPECT_GT(sent.find(kBanner), second);
  }
}

// ------------------------------------------------------------ the real door

using Clock = std::chrono::steady_clock;

// The door program as its own process, with the caller on a pseudo-terminal
// and no terminal of its own: no sysop's view and no local keyboard.
bool start_door(testing_support::DoorProcess& program, const TempDoor& door, bool local = false) {
  testing_support::DoorStart how;
  how.args = {"NODE=1"};
  if (local) how.args.push_back("LOCAL");
  how.dalvane = door.ini_path();
  how.stdout_path = "/dev/null";
  how.stderr_path = "/dev/null";
  how.env = {"TROVELL_SCREEN_DUMP=" + door.path("screen.txt")};
  return program.start(how);
}

// Waits until the caller has been sent the text `times` times in all.
bool sent_at_least(CallerLine& line, const std::string& text, size_t times) {
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    line.drain();
    if (count_of(line.received(), text) >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(RestartTest, TheRealDoorKeepsItsCallerThroughTheEditorAndTheRestart) {
  TempDoor door;
  CallerLine line;
  ASSERT_TRUE(line.ok());
  editor_testing::write_remote_door(door, line.slave_path(), 0, 10);
  door.write_questions(three_questions());
  testing_support::DoorProcess program;
  ASSERT_TRUE(start_door(program, door));

  struct Step {
    const char* prompt;
    size_t times;
    const char* typed;
  };
  const Step steps[] = {
      {" =[> ", 1, "E\r"},
      {"Selection :", 1, "A\r"},
      {"What is the Character's Name?", 1, "Rhett Butler\r"},
      {"Enter Actor who played the role: ", 1, "Clark Gable\r"},
      {"Enter the Title of the work: ", 1, "Gone with the Wind\r"},
      {"Enter type of work (R=Radio, T=Televsion, M=Movie, S=Stage): ", 1, "m\r"},
      {"Add another question to the Trovell Database?  (Y/n) :", 1, "n\r"},
      {"Selection :", 2, "Q\rQ\r"},  // the second Q for the restarted menu
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(sent_at_least(line, step.prompt, step.times)) << step.prompt;
    line.type(step.typed);
  }
  std::optional<int> ended = program.wait_for_end(30);
  ASSERT_TRUE(ended);
  int status = *ended;
  line.drain();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(line.released_by_door());

  const std::string& sent = line.received();
  EXPECT_NE(sent.find("There are 4 questions in the TROVELL database."), std::string::npos);
  EXPECT_EQ(count_of(sent, kGreeting), 2u);
  EXPECT_GT(sent.find(kBanner), sent.rfind(kGreeting));
  std::vector<QuestionRecord> expected = three_questions();
  expected.push_back(question("RHETT BUTLER", "CLARK GABLE", "GONE WITH THE WIND", "M"));
  EXPECT_EQ(door.read("TROVELL/TROVELL.DAT"), stored_file(expected));
}

TEST(RestartTest, AnEditorOnlyRunWhoseCallerIsRefusedLeaves) {
  // Run as its own process: were it to start over without end, it would be
  // stopped here rather than hold the test.
  TempDoor door;
  door.write_local_ini(5, 1);  // the local session's security level is 0
  door.write_questions(three_questions());
  testing_support::DoorProcess program;
  ASSERT_TRUE(start_door(program, door, true));
  std::optional<int> ended = program.wait_for_end(30);
  ASSERT_TRUE(ended);
  int status = *ended;
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string screen = door.read("screen.txt");
  size_t refusal = screen.find(kRefusal);
  ASSERT_NE(refusal, std::string::npos) << screen;
  EXPECT_GT(screen.find(kBanner), refusal);
  EXPECT_EQ(screen.find(kGreeting), std::string::npos);
}

}  // namespace
