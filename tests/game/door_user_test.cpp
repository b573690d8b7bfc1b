// The door run as a board's own user in a door directory that user does not
// own (root made it): it plays from a question file it may only read, and a
// score table it may not write is said at the start, with the fix, before the
// caller plays, instead of failing when the quiz ends. Root may write
// anything, so the runs happen in a child that has become nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "game/quiz_caller.h"
#include "setup/drop_files.h"
#include "hw/console/keys.h"
#include "support/as_nobody.h"
#include "support/fresh_door.h"

namespace {

using namespace quiz_testing;
namespace fs = std::filesystem;

using testing_support::as_nobody;

const QuestionRecord kQuestion = question("SAM SPADE", "HUMPHREY BOGART", "THE MALTESE FALCON", "M");

class DoorUser : public ::testing::Test {
 protected:
  void SetUp() override {
    door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" + door.path("DOOR.SYS") +
                                  "\r\ntrovell game over=5\r\ntrovell editor level=100\r\n");
    // John Smith at the board's own keyboard: a named player, no line.
    door.write("DOOR.SYS", setup_testing::joined(setup_testing::edited("DOOR.SYS", {{1, "COM0:"}, {2, "0"}})));
    door.write_questions({kQuestion});
    // Root's directory, as dalvset init run by root without --user left it.
    fs::permissions(door.dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(door.path("TROVELL"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(door.path("TROVELL/TROVELL.DAT"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  // A whole quiz with both answers right, ended at the final table; the
  // exit status 0 when the program ended cleanly and every check held.
  int play(const std::function<bool()>& at_the_menu) {
    DoorHarness h;
    QuizCaller c(h, {kQuestion});
    bool menu_ok = false;
    c.then([&] {
      menu_ok = at_the_menu();
      return "P";
    });
    c.question(true, true);
    c.type("");   // Quiz Over! Press [ENTER]
    c.type("N");  // another try?
    c.type("");   // the final table
    int status = h.run({"NODE=1"}, door.ini_path());
    if (h.script_ended()) return 10;
    if (!menu_ok) return 11;
    return status;
  }

  testing_support::FreshDoor fresh;
  TempDoor door;
};

TEST_F(DoorUser, PlaysFromAQuestionFileItMayOnlyRead) {
  // The door may write its score table, not its questions.
  fs::permissions(door.path("TROVELL"), fs::perms::all);
  door.write("TROVELL/TROVELL.SCR", "");
  fs::remove(door.path("TROVELL/TROVELL.SCR"));
  fs::permissions(door.dir(), fs::perms::all);
  EXPECT_EQ(as_nobody([&] { return play([] { return !on_screen("Scores cannot be kept"); }); }), 0);
  std::string scores = door.read("TROVELL/TROVELL.SCR");
  ASSERT_EQ(scores.size(), 600u);
  EXPECT_EQ(scores.substr(0, 10), "JOHN SMITH");
  EXPECT_EQ(scores.substr(49, 7), "[   2 ]");
  EXPECT_FALSE(door.exists("ERROR.LOG")) << door.read("ERROR.LOG");
}

TEST_F(DoorUser, AScoreTableItMayNotWriteIsSaidBeforeTheQuiz) {
  const std::string table(600, ' ');
  door.write("TROVELL/TROVELL.SCR", table);
  fs::permissions(door.path("TROVELL/TROVELL.SCR"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // ERROR.LOG may be written: the door directory is open to all.
  fs::permissions(door.dir(), fs::perms::all);
  EXPECT_EQ(as_nobody([&] { return play([] { return on_screen("Scores cannot be kept today"); }); }), 0)
      << "the quiz ends cleanly, with no error when its score cannot be entered";
  EXPECT_EQ(door.read("TROVELL/TROVELL.SCR"), table);
  std::string log = door.read("ERROR.LOG");
  EXPECT_NE(log.find("The door runs as user nobody, who may not write"), std::string::npos) << log;
  EXPECT_NE(log.find(door.path("TROVELL/TROVELL.SCR") + "  (no score is kept)"), std::string::npos) << log;
  EXPECT_NE(log.find("chown -R nobody " + door.dir()), std::string::npos) << log;
  EXPECT_NE(log.find("dalvset init DIR --user nobody"), std::string::npos) << log;
  EXPECT_EQ(log.find("Kestrel error"), std::string::npos) << "no error report after the quiz: " << log;
}

TEST_F(DoorUser, NoTableAndNoRightToMakeOneIsSaidAsWell) {
  // The TROVELL directory is root's: the table cannot be made.
  fs::permissions(door.dir(), fs::perms::all);
  EXPECT_EQ(as_nobody([&] { return play([] { return on_screen("Scores cannot be kept today"); }); }), 0);
  EXPECT_FALSE(door.exists("TROVELL/TROVELL.SCR"));
  EXPECT_NE(door.read("ERROR.LOG").find("(no score is kept)"), std::string::npos);
}

TEST_F(DoorUser, TheEditorSaysTheQuestionsAreReadOnly) {
  fs::permissions(door.dir(), fs::perms::all);
  fs::permissions(door.path("TROVELL"), fs::perms::all);
  EXPECT_EQ(as_nobody([&] {
              DoorHarness h;
              QuizCaller c(h, {kQuestion});
              bool said = false;
              c.type("E");
              c.then([&] {
                said = on_screen("Sorry!  The questions are read-only here:") &&
                       on_screen(door.path("TROVELL/TROVELL.DAT"));
                return "";
              });
              c.type("Q");  // the menu again, after the restart
              int status = h.run({"NODE=1"}, door.ini_path());
              return h.script_ended() ? 10 : said ? status : 11;
            }),
            0);
  EXPECT_FALSE(door.exists("ERROR.LOG"));
}

// The restart after the editor is the same call: the sysop, told at its
// start, is not told again.
TEST_F(DoorUser, TheSysopIsToldOnceACallNotAgainAfterTheRestart) {
  door.write("TROVELL/TROVELL.SCR", std::string(600, ' '));
  fs::permissions(door.path("TROVELL/TROVELL.SCR"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(door.dir(), fs::perms::all);
  fs::permissions(door.path("TROVELL"), fs::perms::all);
  EXPECT_EQ(as_nobody([&] {
              DoorHarness h;
              QuizCaller c(h, {kQuestion});
              bool restarted = false;
              c.type("E");
              c.type("");  // the questions are read-only: back to the menu
              c.then([&] {
                restarted = on_screen("Scores cannot be kept today");  // the caller is told each time
                return "Q";
              });
              int status = h.run({"NODE=1"}, door.ini_path());
              return h.script_ended() ? 10 : restarted ? status : 11;
            }),
            0);
  std::string log = door.read("ERROR.LOG");
  size_t first = log.find("**** DOOR CANNOT WRITE");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("**** DOOR CANNOT WRITE", first + 1), std::string::npos) << log;
}

}  // namespace

namespace {

// F8 in the middle of an answer: the words and the banner go below the quiz
// frame, which scrolls up whole, instead of over its rows.
TEST(ReturnToTheBoard, LeavesTheQuizFrameWhole) {
  testing_support::FreshDoor fresh;
  TempDoor door;
  door.write_local_ini(5);
  door.write_questions({kQuestion});
  DoorHarness h;
  QuizCaller c(h, {kQuestion});
  c.type("P");
  c.press(std::vector<int>{hw::key::kF8});
  EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 0);
  std::string text = screen_text();
  size_t at = text.find("Returning You To The BBS");
  ASSERT_NE(at, std::string::npos) << text;
  size_t row_start = text.rfind('\n', at) + 1;
  std::string row = text.substr(row_start, text.find('\n', at) - row_start);
  EXPECT_EQ(trim_right(row), "Returning You To The BBS") << "a row of its own, not one of the frame's:\n" << text;
  EXPECT_NE(text.find("SAM SPADE"), std::string::npos) << "the frame, scrolled up:\n" << text;
}

}  // namespace

namespace {

// The sysop tries the door at the console as root, in a door directory the
// board's user owns: the score table it makes is the board's user's too.
TEST(DoorRunByRoot, GivesTheTableItMakesToTheDirectorysOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files away";
  testing_support::FreshDoor fresh;
  TempDoor door;
  door.write_local_ini(5);
  door.write_questions({kQuestion});
  ASSERT_EQ(::chown(door.path("TROVELL").c_str(), 65534, 65534), 0);
  DoorHarness h;
  h.keys.type_line("Q");
  EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 0);
  struct stat st {};
  ASSERT_EQ(::stat(door.path("TROVELL/TROVELL.SCR").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// With a bulletin named, the table's sequence file is opened read-write by
// every later node too: the board's user must own it as well.
TEST(DoorRunByRoot, GivesTheBulletinSequenceItMakesToTheDirectorysOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files away";
  testing_support::FreshDoor fresh;
  TempDoor door;
  door.write_local_ini(5);
  door.write("DALVANE.INI", door.read("DALVANE.INI") + "trovell bulletin=TOP10.TXT\r\n");
  door.write_questions({kQuestion});
  ASSERT_EQ(::chown(door.path("TROVELL").c_str(), 65534, 65534), 0);
  DoorHarness h;
  h.keys.type_line("Q");
  EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 0);
  for (const char* name : {"TROVELL/TROVELL.SCR", "TROVELL/BULLETIN.SEQ"}) {
    struct stat st {};
    ASSERT_EQ(::stat(door.path(name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, 65534u) << name;
  }
}

}  // namespace
