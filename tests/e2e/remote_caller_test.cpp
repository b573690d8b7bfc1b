// The real door over a real line: the trovell binary with a pty as COM1 and
// the test as the caller on its master, as a BBS would start it for a node.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/caller_end.h"
#include "dalvset/dalvset_run.h"
#include "support/pty_caller.h"
#include "e2e/remote_door.h"
#include "support/door_harness.h"
#include "support/door_process.h"

namespace {

using testing_support::expected_at;

using testing_support::DoorProcess;
using testing_support::DoorStart;
using testing_support::PtyCaller;
using testing_support::TempDoor;
using testing_support::block_mask;
using testing_support::kActor;
using testing_support::kTitle;

constexpr size_t npos = std::string::npos;

class RemoteCaller : public ::testing::Test {
 protected:
  void SetUp() override { prepare(); }
  void TearDown() override { stop(); }

  // A fresh door directory and line for one run of the door.
  void prepare() {
    stop();
    caller_ = std::make_unique<PtyCaller>();
    door_ = std::make_unique<TempDoor>();
    testing_support::write_remote_door(door(), caller().slave_path());
  }
  void stop() { process_.kill(); }

  // Started in the background, as a BBS starts a door: no terminal at all.
  void start() {
    ASSERT_TRUE(process_.start(DoorStart{{"NODE=1"}, door().ini_path(), -1, -1, door().path("stdout.txt"),
                                         door().path("stderr.txt"), {}}));
  }

  std::optional<int> wait_for_end(double max_seconds) { return process_.wait_for_end(max_seconds); }
  static bool exited_with_zero(const std::optional<int>& status) { return DoorProcess::exited_with_zero(status); }
  static bool exited_with(const std::optional<int>& status, int code) {
    return DoorProcess::exited_with(status, code);
  }

  // Waits for a text from the door after position `from`; the position just after it.
  size_t expect(const std::string& text, size_t from) {
    return expected_at(caller().wait_for(text, from, 20.0), text, from, door().path("stderr.txt"));
  }

  // Up to the actor's prompt of the first question: both masks are shown and
  // the cursor stands on the actor's field.
  size_t play_to_the_actor_prompt() {
    start();
    size_t at = expect(" =[> ", 0);
    caller().send("P\r");
    at = expect(block_mask(kTitle), at);
    return expect("\x1b[12;26H", at);
  }

  TempDoor& door() { return *door_; }
  PtyCaller& caller() { return *caller_; }

  std::unique_ptr<TempDoor> door_;
  std::unique_ptr<PtyCaller> caller_;
  DoorProcess process_;
};

TEST_F(RemoteCaller, PlaysAQuizEntersTheTopTenAndIsHandedBack) {
  start();
  size_t at = expect(" =[> ", 0);
  std::string menu = caller().received().substr(0, at);
  EXPECT_NE(menu.find("\x1b[0m\x1b[2J"), npos) << "the screen is cleared the ANSI way";
  EXPECT_NE(menu.find("\x1b[0;1;32m"), npos);
  EXPECT_NE(menu.find("Would you like to:"), npos);

  caller().send("p\r");
  at = expect("SAM SPADE", at);
  at = expect(block_mask(kTitle), at);
  at = expect("\x1b[12;26H", at);
  caller().send(kActor + "\r");
  at = expect(kActor, at);
  at = expect("\x1b[14;26H", at);
  caller().send(kTitle + "\r");
  at = expect(" Quiz Over! Press [ENTER] ", at);
  caller().send("\r");
  at = expect("NEW TOP SCORE!", at);
  at = expect("Take another try at the Trovell Quiz? (Y/N) ", at);
  caller().send("N\r");
  at = expect("TROVELL QUIZ TOP TEN", at);
  at = expect("to Continue ", at);
  caller().send(" ");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);

  EXPECT_TRUE(exited_with_zero(wait_for_end(20.0))) << door().read("stderr.txt");
  std::string scores = door().read("TROVELL/TROVELL.SCR");
  ASSERT_EQ(scores.size(), 600u);
  EXPECT_EQ(scores.substr(0, 8), "JOHN DOE");
  EXPECT_EQ(scores.substr(49, 7), "[   2 ]");
  EXPECT_EQ(scores.substr(60, 11), "MR. TROVELL");
}

TEST_F(RemoteCaller, TheCallersFunctionAndCursorKeysAreNoSysopKeys) {
  start();
  size_t at = expect(" =[> ", 0);
  // F5, F8, F10, Home and the four arrows, as an xterm sends them.
  caller().send("\x1b[15~\x1b[19~\x1b[21~\x1b[H\x1b[1~\x1b[A\x1b[B\x1b[C\x1b[D\r");
  at = expect(" =[> ", at);  // only characters: the menu simply comes again
  caller().send("Q\r");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(exited_with_zero(wait_for_end(20.0)));
  std::string saw = caller().received();
  EXPECT_EQ(saw.find("Returning You To The BBS"), npos);
  EXPECT_EQ(saw.find("Has Exited To Dos"), npos);
  EXPECT_EQ(saw.find("Hi, This is "), npos) << "no chat";
}

// Most terminals send DEL for Backspace: it corrects a menu choice and an
// answer alike, and the corrected answer scores.
TEST_F(RemoteCaller, DeleteErasesAtTheMenuAndInAnAnswer) {
  start();
  size_t at = expect(" =[> ", 0);
  caller().send("X\x7fP\r");
  at = expect("SAM SPADE", at);
  at = expect("\x1b[12;26H", at);
  std::string typo = kActor.substr(0, 8) + "XX\x7f\x7f" + kActor.substr(8);
  caller().send(typo + "\r");
  at = expect("\x1b[14;26H", at);
  caller().send(kTitle.substr(0, kTitle.size() - 1) + "Z\x7f" + kTitle.back() + "\r");
  at = expect(" Quiz Over! Press [ENTER] ", at);
  caller().send("\r");
  at = expect("Take another try at the Trovell Quiz? (Y/N) ", at);
  caller().send("N\r");
  at = expect("to Continue ", at);
  caller().send(" ");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(exited_with_zero(wait_for_end(20.0))) << door().read("stderr.txt");
  EXPECT_EQ(door().read("TROVELL/TROVELL.SCR").substr(49, 7), "[   2 ]") << "both answers right";
}

enum class Drop { CloseTheLine, Sighup, Sigterm };

struct DropCase {
  Drop how;
  const char* name;
};

TEST_F(RemoteCaller, ALineDroppedMidQuizEndsTheDoorAtOnceWithTheFilesWhole) {
  const DropCase cases[] = {
      {Drop::CloseTheLine, "the caller hangs up"},
      {Drop::Sighup, "SIGHUP"},
      {Drop::Sigterm, "SIGTERM"},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    prepare();
    size_t at = play_to_the_actor_prompt();
    std::string scores = door().read("TROVELL/TROVELL.SCR");
    std::string questions = door().read("TROVELL/TROVELL.DAT");
    ASSERT_EQ(scores.size(), 600u);
    switch (c.how) {
      case Drop::CloseTheLine: caller().hang_up(); break;
      case Drop::Sighup: process_.signal(SIGHUP); break;
      case Drop::Sigterm: process_.signal(SIGTERM); break;
    }
    // Within the second the wait for a key allows; the bound is looser for
    // a loaded machine.
    EXPECT_TRUE(exited_with_zero(wait_for_end(5.0))) << door().read("stderr.txt");
    EXPECT_EQ(door().read("TROVELL/TROVELL.SCR"), scores);
    EXPECT_EQ(door().read("TROVELL/TROVELL.DAT"), questions);
    if (c.how != Drop::CloseTheLine) {
      caller().wait_for_door_gone(5.0);
      std::string after = caller().received().substr(at);
      EXPECT_EQ(after.find("Lost Carrier"), npos) << "the message is the sysop's alone";
      EXPECT_EQ(after.find("The Dalvane Trovell Quiz"), npos) << "no banner: the call is gone";
    }
  }
}

// What a board, or a script around the door, learns from the exit status:
// 0 for a call that ended (the quiz's end and a dropped line are above), 1
// for a door that could not start, 2 for an end through the error report.
TEST_F(RemoteCaller, ADoorThatCannotStartExitsWithOne) {
  std::filesystem::remove(door().path("DOOR.SYS"));
  start();
  std::optional<int> status = wait_for_end(20.0);
  EXPECT_TRUE(exited_with(status, 1)) << (status ? *status : -1) << "; stderr: " << door().read("stderr.txt");
  EXPECT_EQ(caller().received().find("Could Not Read"), npos) << "a set-up message is the sysop's alone";
}

TEST_F(RemoteCaller, AnEndThroughTheErrorReportExitsWithTwo) {
  // A record that does not decode: the quiz fails on its first question.
  QuestionRecord broken = testing_support::question("BROKEN", "!", std::string(40, 'A'), "M");
  door().write("TROVELL/TROVELL.DAT", record_bytes(broken));
  start();
  size_t at = expect(" =[> ", 0);
  caller().send("P\r");
  expect("reports Kestrel error 5 (Illegal function call)", at);
  // The report stays five seconds on the caller's screen.
  std::optional<int> status = wait_for_end(20.0);
  EXPECT_TRUE(exited_with(status, 2)) << (status ? *status : -1) << "; stderr: " << door().read("stderr.txt");
  EXPECT_NE(door().read("ERROR.LOG").find("Illegal function call"), npos);
}

// A board in a league: another board's record, exported by the real
// dalvset, carried into this board's file area and imported; the caller
// sees the network's top ten from the menu, names as plain text.
TEST_F(RemoteCaller, ABoardInALeagueShowsTheNetworksTopTenFromTheMenu) {
  using dalvset_testing::dalvset;
  dalvset_testing::TempDir other;
  ASSERT_EQ(dalvset({"init", other.path, "--bbs-name", "Sunset Strip"}).status, 0);
  auto league_keys = [](const std::string& address, const std::string& dir) {
    return "trovell league=SHOWBIZ\r\ntrovell league address=" + address +
           "\r\ntrovell league uplink=21:3/100\r\ntrovell league area=TRV_LEAGUE\r\ntrovell league filebox=" + dir +
           "out\r\ntrovell league inbox=" + dir + "area\r\n";
  };
  std::filesystem::create_directories(other.path + "out");
  std::filesystem::create_directories(door().path("area"));
  dalvset_testing::write_file(other.path + "DALVANE.INI",
                              dalvset_testing::read_file(other.path + "DALVANE.INI") + league_keys("21:3/110", other.path));
  door().write("DALVANE.INI", door().read("DALVANE.INI") + league_keys("21:3/120", door().dir()));
  std::string name = "DJ `{SPIN}\x1b[5m";
  name.resize(49, ' ');
  dalvset_testing::write_file(other.path + "TROVELL/TROVELL.SCR", name + "[  33 ]    " + std::string(540, ' '));
  ASSERT_EQ(dalvset({"--dir", other.path, "league", "init"}).status, 0);
  ASSERT_EQ(dalvset({"--dir", other.path, "league", "export"}).status, 0);
  for (const auto& e : std::filesystem::directory_iterator(other.path + "out"))
    std::filesystem::copy_file(e.path(), door().path("area/" + e.path().filename().string()));
  dalvset_testing::Finished imported = dalvset({"--dir", door().dir(), "league", "import"});
  ASSERT_EQ(imported.status, 0) << imported.err;

  start();
  size_t at = expect(" =[> ", 0);
  EXPECT_NE(caller().received().find("\x1b[0;1;31m[\x1b[0;1;33mN\x1b[0;1;31m]\x1b[0;1;37metwork top ten\r\n\x1b[0;1;31m[\x1b[0;1;33mQ"), npos)
      << caller().received();
  caller().send("N\r");
  at = expect("==== SHOWBIZ LEAGUE TOP TEN ====", at);
  size_t table = at;
  at = expect("[  33 ]", at);
  std::string shown = caller().received().substr(table, at - table);
  EXPECT_NE(shown.find("DJ `{SPIN}?[5m @ Sunset Strip"), npos) << "no markup, no escape: " << shown;
  at = expect(" =[> ", at);
  caller().send("Q\r");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(exited_with_zero(wait_for_end(20.0))) << door().read("stderr.txt");
}

TEST_F(RemoteCaller, WithoutALeagueTheMenuHasNoNetworkTable) {
  start();
  size_t at = expect(" =[> ", 0);
  caller().send("N\r");
  at = expect(" =[> ", at);  // nothing but the menu again
  caller().send("Q\r");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(exited_with_zero(wait_for_end(20.0)));
  EXPECT_EQ(caller().received().find("etwork"), npos);
  EXPECT_EQ(caller().received().find("TOP TEN"), npos);
}

}  // namespace
