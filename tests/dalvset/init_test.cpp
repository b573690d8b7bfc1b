// dalvset init: a new door directory the door starts from, and the settings
// it refuses.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <chrono>

#include "dalvset/dalvset_init.h"
#include "dalvset/dalvset_run.h"
#include "door/input.h"
#include "door/numbers.h"
#include "quizdb/game_state.h"
#include "quizdb/question_csv.h"
#include "support/door_harness.h"
#include "support/door_process.h"

namespace fs = std::filesystem;

namespace {

using namespace dalvset_testing;
using Clock = std::chrono::steady_clock;

TEST(DalvsetInitTest, AnEmptyDirectoryBecomesADoorThatStartsWithTheStarterSet) {
  TempDir root;
  std::string dir = root.path + "door";
  Finished init = dalvset({"init", dir});
  ASSERT_EQ(init.status, 0) << init.err;
  std::string ini = dir + "/DALVANE.INI";
  EXPECT_TRUE(contains(init.out, "export DALVANE=" + ini)) << init.out;
  EXPECT_EQ(init.err, "");

  // The starter set went in whole.
  Finished exported = dalvset({"--dir", dir, "export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, starter_question_csv());

  // The door on that directory, as the set-up printed it, reaches its menu.
  // Without a terminal it has no keyboard, so it is stopped as a board stops
  // a node, once it has made its score file on the way to the menu.
  std::string dump = root.path + "screen.txt", scores = dir + "/TROVELL/TROVELL.SCR";
  Clock::time_point scores_seen{};
  auto at_menu = [&] {
    if (scores_seen == Clock::time_point{} && fs::exists(scores)) scores_seen = Clock::now();
    return scores_seen != Clock::time_point{} && Clock::now() - scores_seen > std::chrono::milliseconds(1500);
  };
  testing_support::DoorProcess door;
  ASSERT_TRUE(door.start({{"NODE=1", "LOCAL"}, ini, -1, -1, root.path + "stdout.txt", root.path + "stderr.txt",
                          {"TROVELL_SCREEN_DUMP=" + dump}}));
  auto patience = Clock::now() + std::chrono::seconds(60);
  std::optional<int> status;
  while (!(status = door.ended()) && !at_menu() && Clock::now() < patience)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!status) {
    door.signal(SIGTERM);
    status = door.wait_for_end(10.0);
  }
  EXPECT_TRUE(testing_support::DoorProcess::exited_with_zero(status)) << read_file(root.path + "stderr.txt");
  std::string screen = read_file(dump);
  EXPECT_TRUE(contains(screen, "The Dalvane Trovell Quiz")) << screen;
  EXPECT_TRUE(contains(screen, "[P]lay quiz")) << screen;
  EXPECT_FALSE(contains(screen, "[E]dit quiz database")) << "a local start has no sysop level\n" << screen;
}

TEST(DalvsetInitTest, TheStarterSetIsPlayedFromTheNewDirectory) {
  TempDir root;
  InitSettings s;
  s.dir = root.path + "door";
  std::ostringstream out, err;
  ASSERT_EQ(dalvset_init(s, out, err), 0) << err.str();
  testing_support::DoorHarness h;
  h.keys.type_line("p");
  h.run({"NODE=1", "LOCAL"}, s.dir + "/DALVANE.INI");
  EXPECT_TRUE(h.script_ended());  // waiting for the first answer
  CsvQuestions starter = parse_question_csv(starter_question_csv());
  EXPECT_EQ(game().question_count, static_cast<int16_t>(starter.records.size()));
  EXPECT_EQ(game().game_over_limit, 5);
  EXPECT_EQ(game().editor_level, 255);
  bool shown = false;
  for (const QuestionRecord& r : starter.records) shown = shown || h.screen_contains(trim_right(r.character));
  EXPECT_TRUE(shown) << h.screen_text();
}

// A board starts from the starter set as dalvset init wrote it, so the strict
// check on that file (no damaged record, no character name asked twice) is
// what a sysop sees before adding a question of their own.
TEST(DalvsetInitTest, TheStarterSetPassesTheStrictCheck) {
  TempDir root;
  std::string dir = root.path + "door";
  ASSERT_EQ(dalvset({"init", dir}).status, 0);
  Finished check = dalvset({"--dir", dir, "check", "--strict"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  size_t records = parse_question_csv(starter_question_csv()).records.size();
  EXPECT_EQ(check.out, dir + "/TROVELL/TROVELL.DAT: " + std::to_string(records) + " records\nsound\n");
  EXPECT_EQ(check.err, "");
}

// Reads a key as the door does: the last non-comment line holding it wins.
std::string door_value(const std::string& ini, const std::string& key) {
  std::string value = "(absent)";
  std::istringstream lines(ini);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini_value(line, key, value);
  }
  return value;
}

TEST(DalvsetInitTest, TheConfigurationHoldsEveryKeyTheDoorReads) {
  InitSettings s;
  s.dir = "/srv/door/";
  s.drop = "/srv/bbs/node{n}/DOOR.SYS";
  s.nodes = 2;
  s.editor_level = 100;
  std::string ini = dalvane_ini_text(s);
  const std::pair<const char*, const char*> keys[] = {
      {"BBS NAME=", "My Board"},
      {"BBS TYPE=", "GENERIC"},
      {"NODES=", "2"},
      {"NODE1=", "/srv/bbs/node1/DOOR.SYS"},
      {"NODE2=", "/srv/bbs/node2/DOOR.SYS"},
      {"NODE1 LOCK=", "UNLOCKED"},
      {"NODE1 BAUD=", "38400"},
      {"NODE2 LOCK=", "UNLOCKED"},
      {"COMPORT1 DEVICE=", "/dev/ttyS0"},
      {"trovell game over=", "5"},
      {"trovell editor level=", "100"},
      {"trovell low glyphs=", "ON"},
      {"PLAYER NAME=", "ALIAS"},
  };
  for (auto [key, value] : keys) EXPECT_EQ(door_value(ini, key), value) << key;
  // The bulletin is the sysop's choice: offered, and off until they take it.
  EXPECT_EQ(door_value(ini, "trovell bulletin="), "(absent)");
  EXPECT_TRUE(contains(ini, "REM trovell bulletin=/srv/door/TROVELL.ANS\r\n")) << ini;
  // So is the league: every key offered, none in force.
  for (const char* key : {"trovell league=", "trovell league address=", "trovell league inbox=",
                          "trovell league coordinator key="}) {
    EXPECT_EQ(door_value(ini, key), "(absent)") << key;
    EXPECT_TRUE(contains(ini, std::string("REM ") + key)) << key;
  }

  std::istringstream lines(ini);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r') << "lines end in CR LF";
    line.pop_back();
    if (line.empty() || line.rfind("REM ", 0) != 0) continue;
    // The door finds a port's line even behind REM.
    std::string upper = to_upper(line);
    for (size_t at = upper.find("COMPORT"); at != std::string::npos; at = upper.find("COMPORT", at + 1))
      EXPECT_FALSE(at + 7 < upper.size() && upper[at + 7] >= '0' && upper[at + 7] <= '9') << line;
  }
  EXPECT_TRUE(contains(ini, "log on to the board as the sysop")) << "how the sysop reaches the editor";
  EXPECT_TRUE(contains(ini, "or over telnet where it has no console log-on")) << ini;
  EXPECT_TRUE(contains(ini, "DOOR32.SYS in any case")) << "every drop-file name the door reads, with its case";
}

TEST(DalvsetInitTest, ExistingFilesAreKeptUnlessForced) {
  TempDir root;
  std::string ini = root.path + "DALVANE.INI";
  write_file(ini, "BBS NAME=Mine\r\n");
  Finished again = dalvset({"init", root.path});
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(contains(again.err, ini + " already exists")) << again.err;
  EXPECT_EQ(read_file(ini), "BBS NAME=Mine\r\n");
  EXPECT_FALSE(fs::exists(root.path + "TROVELL/TROVELL.DAT")) << "nothing is written when anything is in the way";

  Finished forced = dalvset({"init", root.path, "--force", "--bbs-name", "Sunset Strip BBS"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(door_value(read_file(ini), "BBS NAME="), "Sunset Strip BBS");
  EXPECT_EQ(fs::file_size(root.path + "TROVELL/TROVELL.DAT") % kRecordLength, 0u);
}

TEST(DalvsetInitTest, SettingsTheDoorCouldNotUseAreRefused) {
  struct Case {
    std::vector<std::string> options;
    const char* says;
  };
  const Case cases[] = {
      {{"--sysop-level", "1"}, "--sysop-level must be 2 or more"},
      {{"--sysop-level", "0"}, "--sysop-level must be 2 or more"},
      {{"--nodes", "0"}, "--nodes must be 1 to"},
      {{"--nodes", "2", "--drop", "/bbs/DOOR.SYS"}, "--drop needs {n}"},
      {{"--drop", "/bbs/door.sys"}, "in upper case"},
      {{"--drop", "/bbs/DOOR.TXT"}, "--drop must name DOOR.SYS"},
      {{"--drop", "bbs/DOOR.SYS"}, "--drop must be a full path"},
      {{"--game-over", "0"}, "--game-over must be 1 to"},
      {{"--bbs-name", ""}, "--bbs-name must be"},
      {{"--nodes", "two"}, "--nodes needs a whole number"},
  };
  for (const Case& c : cases) {
    TempDir root;
    std::vector<std::string> args = {"init", root.path + "door"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Finished r = dalvset(args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    EXPECT_FALSE(fs::exists(root.path + "door")) << c.says;
  }
}

// ---------------------------------------------------------------------------
// import and export

TEST(DalvsetInitTest, ADoor32DropFileIsTakenInEitherCase) {
  for (const char* name : {"door32.sys", "DOOR32.SYS"}) {
    TempDir root;
    std::string drop = "/srv/bbs/node{n}/" + std::string(name);
    Finished r = dalvset({"init", root.path + "door", "--nodes", "2", "--drop", drop});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ini = read_file(root.path + "door/DALVANE.INI");
    EXPECT_EQ(door_value(ini, "NODE2="), "/srv/bbs/node2/" + std::string(name));
  }
}

TEST(DalvsetInitTest, SaysWhichSysopLevelItChose) {
  TempDir root;
  Finished chosen = dalvset({"init", root.path + "a"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_TRUE(contains(chosen.out, "The question editor needs access level 255, the default.")) << chosen.out;
  EXPECT_TRUE(contains(chosen.out, "trovell editor level=")) << "how to change it";
  Finished given = dalvset({"init", root.path + "b", "--sysop-level", "100"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_TRUE(contains(given.out, "The question editor needs access level 100 (--sysop-level)")) << given.out;
}

}  // namespace

namespace {

using namespace dalvset_testing;

// For a board that names the drop file on the door's command line: no node
// lines at all, and the set-up says what to give the board.
TEST(DalvsetInitTest, ABoardThatPassesTheDropFileGetsNoNodeLines) {
  TempDir root;
  Finished init = dalvset({"init", root.path + "door", "--dropfile-switch", "--nodes", "3"});
  ASSERT_EQ(init.status, 0) << init.err;
  std::string ini = read_file(root.path + "door/DALVANE.INI");
  EXPECT_EQ(door_value(ini, "NODES="), "(absent)") << ini;
  EXPECT_EQ(door_value(ini, "NODE1="), "(absent)") << ini;
  EXPECT_EQ(door_value(ini, "BBS NAME="), "My Board");
  EXPECT_TRUE(contains(init.out, "DROPFILE={dropFilePath}")) << init.out;
  EXPECT_TRUE(contains(init.out, "DROPFILE=%f")) << init.out;
  EXPECT_TRUE(contains(init.out, "any node, DROPFILE=")) << init.out;
}

}  // namespace
