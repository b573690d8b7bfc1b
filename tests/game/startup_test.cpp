// The real start-up and main menu, run with scripted local keys against the
// in-memory screen.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "door/session.h"
#include "hw/console/console.h"
#include "quizdb/game_state.h"
#include "support/door_harness.h"

namespace {

using testing_support::DoorHarness;
using testing_support::TempDoor;

TEST(StartupTest, ShowsTheTitleBoxAndMenuAndQuitsWithTheBanner) {
  TempDoor door;
  door.write_local_ini();
  door.install_sample_questions();
  DoorHarness h;
  h.keys.type_line("q");
  EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_TRUE(h.screen_contains("The Dalvane Trovell Quiz (08/25/92)"));
  EXPECT_TRUE(h.screen_contains("[Q]uit game"));
  EXPECT_TRUE(h.screen_contains("[E]dit quiz database"));
  // The score file is made on the first start.
  std::string scores = door.read("TROVELL/TROVELL.SCR");
  ASSERT_EQ(scores.size(), 600u);
  EXPECT_EQ(scores.substr(0, 11), "MR. TROVELL");
  EXPECT_EQ(scores.substr(49, 7), "[   1 ]");
}

TEST(StartupTest, MenuLayoutBeforeTheFirstChoice) {
  TempDoor door;
  door.write_local_ini(5, 7);  // an editor level above the local session's 0
  door.install_sample_questions();
  DoorHarness h;
  h.run({"NODE=1", "LOCAL"}, door.ini_path());
  EXPECT_TRUE(h.script_ended());
  // The title box from row 2, column 3, then the menu below it.
  EXPECT_EQ(h.row(2).substr(2, 42), std::string(42, '\xdb'));
  std::string title = "   The Dalvane Trovell Quiz";
  title.resize(32, ' ');
  EXPECT_EQ(h.row(5).substr(2, 42), "\xdb\xdb\xb0\xb0\xb0" + title + "\xb0\xb0\xb0\xdb\xdb");
  std::string screen = h.screen_text();
  EXPECT_NE(screen.find("  Would you like to:"), std::string::npos);
  EXPECT_NE(screen.find("[P]lay quiz"), std::string::npos);
  EXPECT_NE(screen.find("[S]ee scores"), std::string::npos);
  EXPECT_NE(screen.find("[V]iew instructions"), std::string::npos);
  EXPECT_EQ(screen.find("[E]dit quiz database"), std::string::npos);
  EXPECT_NE(screen.find(" =[> "), std::string::npos);
  // "[P]" in bright red brackets around a yellow letter.
  size_t at = screen.find("[P]lay");
  int row = static_cast<int>(at / 81) + 1, col = static_cast<int>(at % 81) + 1;
  EXPECT_EQ(hw::local_screen().cell(row, col).attr, 0x0C);
  EXPECT_EQ(hw::local_screen().cell(row, col + 1).attr, 0x0E);
  EXPECT_EQ(hw::local_screen().cell(row, col + 3).attr, 0x0F);
}

TEST(StartupTest, OtherChoicesShowTheMenuAgain) {
  TempDoor door;
  door.write_local_ini();
  door.install_sample_questions();
  DoorHarness h;
  h.keys.type_line("x");
  h.keys.type_line("");
  h.keys.type_line("Q");
  EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 0);
  // The menu is printed again below what was typed, without clearing.
  std::string screen = h.screen_text();
  size_t empty = screen.find(" =[>" + std::string(76, ' ') + "\n");
  ASSERT_NE(empty, std::string::npos) << screen;
  EXPECT_NE(screen.find(" =[> Q", empty), std::string::npos);
}

TEST(StartupTest, MissingFilesAndSettings) {
  {
    DoorHarness h;
    EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, "/nonexistent/DALVANE.INI"), 1);
    EXPECT_TRUE(h.screen_contains("DALVANE.INI not found!  Run DALVSET.EXE to create file."));
  }
  {
    TempDoor door;
    door.write_local_ini();
    DoorHarness h;
    EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 1);
    EXPECT_TRUE(h.screen_contains("Woops! Can't find " + door.path("TROVELL/TROVELL.DAT")));
    EXPECT_TRUE(h.screen_contains("The game has not been set up. Run SETUP."));
  }
}

// What the start-up does after the drop file fails under a name of its own,
// not under the reader's: a score file that is a FIFO or a directory, a
// question file that is a link.
TEST(StartupTest, AFailureAfterTheSetUpIsLoggedUnderItsOwnRoutine) {
  struct Case {
    const char* what;
    std::function<void(TempDoor&)> spoil;
    const char* routine;
  };
  const Case cases[] = {
      {"a FIFO as the score file",
       [](TempDoor& d) { ASSERT_EQ(::mkfifo(d.path("TROVELL/TROVELL.SCR").c_str(), 0600), 0); }, "create.score.file"},
      {"a directory as the score file",
       [](TempDoor& d) { std::filesystem::create_directory(d.path("TROVELL/TROVELL.SCR")); }, "create.score.file"},
      {"a link as the question file",
       [](TempDoor& d) {
         std::filesystem::rename(d.path("TROVELL/TROVELL.DAT"), d.path("QUESTIONS.DAT"));
         std::filesystem::create_symlink(d.path("QUESTIONS.DAT"), d.path("TROVELL/TROVELL.DAT"));
       },
       "open.question.file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDoor door;
    door.write_local_ini();
    door.install_sample_questions();
    c.spoil(door);
    DoorHarness h;
    h.keys.type(13);  // the report waits for Enter at the local keyboard
    EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 2);
    std::string log = door.exists("ERROR.LOG") ? door.read("ERROR.LOG") : "";
    EXPECT_NE(log.find(std::string("occured in program subroutine [ ") + c.routine + " ]"), std::string::npos) << log;
  }
}

TEST(StartupTest, GameKeysReadWithTheKeyRules) {
  TempDoor door;
  door.write("DALVANE.INI",
             "BBS NAME=Test\r\nBBS TYPE=LOCAL\r\nNODES=1\r\nNODE1=/tmp/DOOR.SYS\r\n"
             "TROVELL Game Over=3\r\nREM trovell game over=9\r\ntrovell game over= 7 \r\n"
             "trovell editor level=abc\r\n");
  door.install_sample_questions();
  DoorHarness h;
  h.keys.type_line("Q");
  h.run({"node=1", "local"}, door.ini_path());
  EXPECT_EQ(game().game_over_limit, 7);  // REM skipped, the later line wins
  EXPECT_EQ(game().editor_level, 0);     // not a number
  EXPECT_TRUE(h.screen_contains("[E]dit quiz database"));
}

TEST(StartupTest, LowGlyphsAreOffOnlyForOff) {
  const std::pair<const char*, bool> cases[] = {
      {"", true}, {"trovell low glyphs=ON\r\n", true}, {"trovell low glyphs=OFF\r\n", false},
      {"TROVELL LOW GLYPHS= off \r\n", false}, {"trovell low glyphs=OFF\r\nREM trovell low glyphs=ON\r\n", false},
      {"trovell low glyphs=OFF\r\ntrovell low glyphs=no\r\n", true},
  };
  for (auto [lines, on] : cases) {
    TempDoor door;
    door.write_local_ini();
    door.write("DALVANE.INI", door.read("DALVANE.INI") + lines);
    door.install_sample_questions();
    DoorHarness h;
    h.keys.type_line("Q");
    h.run({"NODE=1", "LOCAL"}, door.ini_path());
    EXPECT_EQ(game().low_glyphs, on) << lines;
  }
}

}  // namespace
