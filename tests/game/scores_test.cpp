// The top-ten table against the score file's bytes: entering, updating and
// sorting places, the top-score banner, the table as shown, the file made at
// start-up, and several nodes recording scores into one file at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "door/numbers.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "game/bulletin.h"
#include "game/game.h"
#include "hw/console/console.h"
#include "hw/host/clock.h"
#include "hw/host/files.h"
#include "hw/io/io.h"
#include "quizdb/game_state.h"
#include "setup/drop_files.h"
#include "setup/dropfiles.h"
#include "support/as_nobody.h"
#include "support/child_process.h"
#include "support/door_harness.h"
#include "support/fresh_door.h"

namespace {

using testing_support::TempDoor;

const char* const kScores = "TROVELL/TROVELL.SCR";
const std::string kBanner = "     >>>>>>  * NEW TOP SCORE! *  <<<<<<";

// One place as the file holds it: the name field, the score field as written
// here, four blanks.
std::string place(const std::string& name, const std::string& field) {
  std::string r = name;
  r.resize(49, ' ');
  return r + field + "    ";
}

std::string table(const std::vector<std::string>& places) {
  std::string bytes;
  for (const std::string& p : places) bytes += p;
  bytes.resize(600, ' ');
  return bytes;
}

// A full table: P1 with 40 points down to P10 with 31.
std::vector<std::string> full_table() {
  std::vector<std::string> t;
  for (int n = 1; n <= 10; ++n) t.push_back(place("P" + std::to_string(n), "[  " + std::to_string(41 - n) + " ]"));
  return t;
}

// Points the node's session at a door directory, as start-up leaves it for a
// local player. The caller makes the clock (a FakeClock, which the banner's
// pause only moves) and keeps a FreshDoor of its own around it.
void local_node(const std::string& home_dir) {
  session().home_dir = home_dir;
  session().local_mode = true;
  session().ansi_mode = 1;
  session().crlf = "\r\n";
  SETLOCAL(&session().local_mode);
}

class ScoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override { local_node(door.dir()); }
  bool banner_shown() const {
    for (int r = 1; r <= hw::kRows; ++r)
      if (hw::local_screen().row_text(r).find(kBanner) != std::string::npos) return true;
    return false;
  }

  testing_support::FreshDoor fresh;
  TempDoor door;
  testing_support::FakeClock clock;
};

struct WriteCase {
  const char* name;
  std::vector<std::string> before;
  std::string player;
  int32_t score;
  std::vector<std::string> after;
  bool banner;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteScoresTest : public ScoreFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteScoresTest, FileBytesAfterTheQuiz) {
  const WriteCase& p = GetParam();
  door.write(kScores, table(p.before));
  game().player_name = p.player;
  game().player_score = p.score;
  write_scores();
  EXPECT_EQ(door.read(kScores), table(p.after));
  EXPECT_EQ(banner_shown(), p.banner);
  EXPECT_EQ(clock.monotonic_seconds(), p.banner ? 3.0 : 0.0);  // the banner's pause
  EXPECT_FALSE(hw::file_is_open(4));
  EXPECT_EQ(session().routine_name, "write.scores");
}

const std::string kMr = place("MR. TROVELL", "[   1 ]");

std::vector<std::string> full_table_with(int index, const std::string& record) {
  std::vector<std::string> t = full_table();
  t[index] = record;
  return t;
}

std::vector<std::string> reordered(std::initializer_list<int> order, const std::vector<std::string>& from) {
  std::vector<std::string> t;
  for (int i : order) t.push_back(from[i]);
  return t;
}

// A full table with the newcomer's place taken from the bottom: the lowest
// place drops out and the newcomer goes below everyone with the same score.
std::vector<std::string> full_table_entering(const std::string& record, int below) {
  std::vector<std::string> t = full_table();
  t.pop_back();
  t.insert(t.begin() + below, record);
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteScoresTest,
    ::testing::Values(
        WriteCase{"FreshFile", {kMr}, "JOHN SMITH", 5, {place("JOHN SMITH", "[   5 ]"), kMr}, true},
        // A returning player keeps the best of their scores.
        WriteCase{"ReturningPlayerScoresLess",
                  {place("JANE CALLER", "[   9 ]"), place("ANN JONES", "[   4 ]"), kMr},
                  "JANE CALLER",
                  2,
                  {place("JANE CALLER", "[   9 ]"), place("ANN JONES", "[   4 ]"), kMr},
                  false},
        WriteCase{"ReturningPlayerScoresTheSame",
                  {place("ANN JONES", "[   4 ]"), place("JANE CALLER", "[   3 ]"), kMr},
                  "JANE CALLER",
                  3,
                  {place("ANN JONES", "[   4 ]"), place("JANE CALLER", "[   3 ]"), kMr},
                  false},
        WriteCase{"ReturningPlayerScoresMore",
                  {place("ANN JONES", "[   4 ]"), place("JANE CALLER", "[   3 ]"), kMr},
                  "JANE CALLER",
                  12,
                  {place("JANE CALLER", "[  12 ]"), place("ANN JONES", "[   4 ]"), kMr},
                  true},
        WriteCase{"EqualToTheTop", {kMr}, "JOHN SMITH", 1, {kMr, place("JOHN SMITH", "[   1 ]")}, false},
        WriteCase{"ThreeDigits",
                  {kMr},
                  "JOHN SMITH",
                  999,
                  {place("JOHN SMITH", "[ 999 ]"), kMr},
                  true},
        // A full table (40 down to 31) takes a newcomer who beats its lowest place.
        WriteCase{"FullTableBeatenAtTheBottom", full_table(), "NEW PLAYER", 32,
                  full_table_entering(place("NEW PLAYER", "[  32 ]"), 9), false},
        WriteCase{"FullTableBelowTheTop", full_table(), "NEW PLAYER", 39,
                  full_table_entering(place("NEW PLAYER", "[  39 ]"), 2), false},
        // A tie with the lowest place pushes nobody out.
        WriteCase{"FullTableTiedAtTheBottom", full_table(), "NEW PLAYER", 31, full_table(), false},
        WriteCase{"FullTableAboveTheTop", full_table(), "NEW PLAYER", 41,
                  full_table_entering(place("NEW PLAYER", "[  41 ]"), 0), true},
        WriteCase{"EqualScoresKeepTheirOrder",
                  {place("A", "[   5 ]"), place("B", "[   5 ]"), place("C", "[   3 ]")},
                  "D",
                  5,
                  {place("A", "[   5 ]"), place("B", "[   5 ]"), place("D", "[   5 ]"), place("C", "[   3 ]")},
                  false},
        WriteCase{"NoPoints", {kMr, place("ANN JONES", "[   4 ]")}, "JOHN SMITH", 0,
                  {kMr, place("ANN JONES", "[   4 ]")}, false},
        WriteCase{"ReturningPlayerBeatsNoPlace", full_table(), "P5", 20, full_table(), false},
        // Below P4's score and above P6's, but not above the 36 P5 already holds.
        WriteCase{"ReturningPlayerBelowTheirBestInAFullTable", full_table(), "P5", 32, full_table(), false},
        // Rising to a score P3 holds already: the sort leaves P5 below P3.
        WriteCase{"ReturningPlayerRisesInAFullTable",
                  full_table(),
                  "P5",
                  38,
                  reordered({0, 1, 2, 4, 3, 5, 6, 7, 8, 9}, full_table_with(4, place("P5", "[  38 ]"))),
                  false},
        // A place belongs to the whole name in its field, never to a part of it.
        WriteCase{"NameInsideAnotherName",
                  {place("FRED SMITH", "[   9 ]"), kMr},
                  "ED SMITH",
                  3,
                  {place("FRED SMITH", "[   9 ]"), place("ED SMITH", "[   3 ]"), kMr},
                  false},
        WriteCase{"NameThatBeginsAnotherName",
                  {place("JOHN SMITHSON", "[   7 ]"), kMr},
                  "JOHN SMITH",
                  9,
                  {place("JOHN SMITH", "[   9 ]"), place("JOHN SMITHSON", "[   7 ]"), kMr},
                  true},
        // A caller without a last name is found again by the first name alone.
        WriteCase{"NameWithATrailingBlank",
                  {place("CHER", "[   2 ]"), kMr},
                  "CHER ",
                  4,
                  {place("CHER", "[   4 ]"), kMr},
                  true},
        // A name longer than its field owns the place its first 49 letters hold.
        WriteCase{"NameLongerThanTheField",
                  {place(std::string(49, 'N'), "[   2 ]"), kMr},
                  std::string(49, 'N') + " LONGER",
                  4,
                  {place(std::string(49, 'N'), "[   4 ]"), kMr},
                  true},
        // Nobody to record the score under: the file stays as it was, banner and all.
        WriteCase{"BlankNameIsNotRecorded", {kMr}, " ", 3, {kMr}, true},
        WriteCase{"BlankNameLeavesABlankEntryAlone",
                  {place("", "[   3 ]"), kMr},
                  " ",
                  2,
                  {place("", "[   3 ]"), kMr},
                  false},
        // Scores beyond three digits keep the seven columns and read back whole.
        WriteCase{"ThousandPoints", {kMr}, "JOHN SMITH", 1000, {place("JOHN SMITH", "[ 1000]"), kMr}, true},
        WriteCase{"ThousandIsReadAsAThousand",
                  {place("JOHN SMITH", "[ 1000]"), kMr},
                  "ANN JONES",
                  999,
                  {place("JOHN SMITH", "[ 1000]"), place("ANN JONES", "[ 999 ]"), kMr},
                  false},
        WriteCase{"MostAQuizCanScore",
                  {place("JOHN SMITH", "[ 1000]"), kMr},
                  "ANN JONES",
                  65534,
                  {place("ANN JONES", "[65534]"), place("JOHN SMITH", "[ 1000]"), kMr},
                  true},
        // The whole name field is written: nothing of a longer name stays.
        WriteCase{"ShorterNameReplacesALongOne",
                  full_table_with(9, place("ALEXANDRA CONSTANTINOPOULOS-SMITHERSON", "[  31 ]")),
                  "AL B",
                  41,
                  full_table_entering(place("AL B", "[  41 ]"), 0),
                  true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScoreFileTest, TableAsShown) {
  door.write(kScores, table({place("JOHN SMITH", "[  12 ]"), kMr}));
  READ_SCORES();
  const hw::Screen& s = hw::local_screen();
  EXPECT_EQ(s.row_text(1).substr(0, 45), std::string(15, ' ') + "==== TROVELL QUIZ TOP TEN ====");
  EXPECT_EQ(s.row_text(2).substr(0, 61), std::string(60, '-') + " ");
  EXPECT_EQ(s.row_text(3).substr(0, 64), " 1. " + place("JOHN SMITH", "[  12 ]"));
  EXPECT_EQ(s.row_text(4).substr(0, 64), " 2. " + kMr);
  EXPECT_EQ(s.row_text(5), " 3." + std::string(77, ' '));
  EXPECT_EQ(s.row_text(12), "10." + std::string(77, ' '));
  EXPECT_EQ(s.row_text(13).substr(0, 61), std::string(60, '-') + " ");
  EXPECT_EQ(s.cursor_row(), 14);
  // Header magenta, rules green, labels cyan, places yellow.
  EXPECT_EQ(s.cell(1, 16).attr, 0x0D);
  EXPECT_EQ(s.cell(2, 1).attr, 0x0A);
  EXPECT_EQ(s.cell(3, 2).attr, 0x0B);
  EXPECT_EQ(s.cell(3, 5).attr, 0x0E);
  EXPECT_FALSE(hw::file_is_open(4));
}

// Some boards pad a caller's name with NULs where others pad with blanks,
// and an older door wrote such a name into the table as it came. Read from
// any of them, JANE CALLER is one player with one place, shown in its column
// and printed without a NUL.
struct PaddedNameCase {
  const char* name;
  std::string stored_name;          // the place JANE CALLER holds with 5 points
  std::function<int16_t(TempDoor&)> read_caller;
};

TEST_F(ScoreFileTest, ANulPaddedNameAndTheSameNameUnpaddedShareOnePlace) {
  const std::string nuls14(14, '\0');
  const PaddedNameCase cases[] = {
      {"PCBOARD.SYS padded with NULs", "JANE CALLER",
       [&](TempDoor& d) {
         std::string sys = setup_testing::pcboard_sys();
         setup_testing::put(sys, 84, "JANE CALLER" + nuls14);
         d.write("PCBOARD.SYS", sys);
         return read_pcbsys();
       }},
      {"DOOR.SYS with one trailing NUL", "JANE CALLER",
       [](TempDoor& d) {
         d.write("DOOR.SYS", setup_testing::joined(setup_testing::edited("DOOR.SYS", {{10, std::string("JANE CALLER\0", 12)}})));
         return read_doorsys(d.path("DOOR.SYS"));
       }},
      {"a NUL-padded place an older door wrote", "JANE CALLER" + nuls14,
       [](TempDoor& d) {
         d.write("DOOR.SYS", setup_testing::joined(setup_testing::edited("DOOR.SYS", {{10, "JANE CALLER"}})));
         return read_doorsys(d.path("DOOR.SYS"));
       }},
  };
  for (const PaddedNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::FreshDoor fresh_node;
    local_node(door.dir());
    session().drop_dir = door.dir().substr(0, door.dir().size() - 1);
    door.write(kScores, table({place("P1", "[  40 ]"), place(c.stored_name, "[   5 ]"), kMr}));
    ASSERT_EQ(c.read_caller(door), 0);
    game().player_name = caller_player_name();
    game().player_score = 7;
    write_scores();
    EXPECT_EQ(door.read(kScores), table({place("P1", "[  40 ]"), place("JANE CALLER", "[   7 ]"), kMr}));
    READ_SCORES();
    EXPECT_EQ(hw::local_screen().row_text(4).substr(0, 64), " 2. " + place("JANE CALLER", "[   7 ]"));
    EXPECT_EQ(score_bulletin(game().score_table, BulletinForm::Plain).find('^'), std::string::npos);
  }
}

// The league's table: the board's layout and colours under the league's
// heading, its names shown as the text they are, ten empty places before
// the first import.
TEST_F(ScoreFileTest, TheNetworkTableAsShown) {
  game().league_name = "SHOWBIZ";
  read_league_scores();
  const hw::Screen& s = hw::local_screen();
  EXPECT_EQ(s.row_text(1).substr(0, 47), std::string(14, ' ') + "==== SHOWBIZ LEAGUE TOP TEN ====" + " ");
  game().league_name = "SHOW\x1b[5mBIZ";
  read_league_scores();
  EXPECT_EQ(s.row_text(1).substr(12, 36), "==== SHOW?[5mBIZ LEAGUE TOP TEN ====") << "a control byte is no sequence";
  game().league_name = "SHOWBIZ";
  EXPECT_EQ(s.row_text(3), " 1." + std::string(77, ' ')) << "no table yet";
  EXPECT_EQ(s.row_text(12), "10." + std::string(77, ' '));

  std::string fancy = place("ACE `{HIGH}^[ @ Sunset Strip", "[  99 ]");
  door.write("TROVELL/LEAGUE.SCR", table({fancy, place("JOHN[5m @ Bay", "[   7 ]")}));
  read_league_scores();
  EXPECT_EQ(s.row_text(3).substr(0, 64), " 1. " + fancy) << "markup in a name is no markup";
  EXPECT_EQ(s.row_text(4).substr(0, 64), " 2. " + place("JOHN?[5m @ Bay", "[   7 ]"));
  EXPECT_EQ(s.cell(1, 15).attr, 0x0D);
  EXPECT_EQ(s.cell(3, 2).attr, 0x0B);
  EXPECT_EQ(s.cell(3, 12).attr, 0x0E) << "one colour for the whole record";
  EXPECT_FALSE(hw::file_is_open(4));
}

// A child that cannot write a read-only file: root can, so it becomes nobody.
using testing_support::as_nobody;
using testing_support::ChildProcess;
using testing_support::fork_child;

class ReadOnlyTableTest : public ScoreFileTest {
 protected:
  void SetUp() override {
    ScoreFileTest::SetUp();
    door.write(kScores, table({place("JOHN SMITH", "[  12 ]"), kMr}));
    namespace fs = std::filesystem;
    fs::permissions(door.dir(), fs::perms::all, fs::perm_options::add);
    fs::permissions(door.path("TROVELL"), fs::perms::all, fs::perm_options::add);
    fs::permissions(door.path(kScores), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
};

TEST_F(ReadOnlyTableTest, IsStillShown) {
  EXPECT_EQ(as_nobody([] {
              READ_SCORES();
              return hw::local_screen().row_text(3).substr(0, 64) == " 1. " + place("JOHN SMITH", "[  12 ]") ? 0 : 1;
            }),
            0);
}

TEST_F(ReadOnlyTableTest, ANamelessPlayerNeedsNoWriting) {
  EXPECT_EQ(as_nobody([] {
              game().player_name = " ";
              game().player_score = 20;
              write_scores();
              return hw::file_is_open(4) ? 1 : 0;
            }),
            0);
  EXPECT_EQ(door.read(kScores), table({place("JOHN SMITH", "[  12 ]"), kMr}));
}

TEST_F(ScoreFileTest, MadeOnceWithMrTrovell) {
  const std::string made = table({kMr});
  create_score_file();
  EXPECT_EQ(door.read(kScores), made);
  // An empty file, as a node that lost the race to create it may find it, is filled.
  door.write(kScores, "");
  create_score_file();
  EXPECT_EQ(door.read(kScores), made);
  // A table that is already there is never written over.
  const std::string played = table({place("JOHN SMITH", "[   5 ]"), kMr});
  door.write(kScores, played);
  create_score_file();
  EXPECT_EQ(door.read(kScores), played);
  EXPECT_FALSE(hw::file_is_open(4));
}

// --- Several nodes at once -------------------------------------------------

constexpr int kNodes = 6;
constexpr int kQuizzesOfNode0 = 25;

std::string node_name(int node) { return "NODE " + std::to_string(node + 1) + " PLAYER"; }
int final_score(int node) { return kQuizzesOfNode0 + node; }

bool well_formed(const std::string& record) {
  if (record.size() != 60) return false;
  if (record == std::string(60, ' ')) return true;
  return record[49] == '[' && record[50] == ' ' && record[54] == ' ' && record[55] == ']' &&
         record.substr(56) == "    " && text_value(record.substr(50)) >= 1;
}

// One node: starts up (making the file when it finds none), then finishes
// quiz after quiz, each one point better than the last. Every other node
// plays a single quiz at once, so a start-up that wrote over the table
// would lose its score for good.
int run_node(const std::string& home_dir, int node, const std::string& bulletin) {
  alarm(60);
  testing_support::FreshDoor fresh;
  testing_support::FakeClock clock;
  hw::FileTable files;  // the node's own files and local screen
  hw::Console console;
  local_node(home_dir);
  game().bulletin_path = bulletin;
  try {
    create_score_file();
    for (int score = node % 2 == 0 ? 1 : final_score(node); score <= final_score(node); ++score) {
      game().player_name = node_name(node);
      game().player_score = score;
      write_scores();
    }
  } catch (...) {
    return 2;
  }
  return 0;
}

// A node showing the table again and again while the others write: every
// table it reads is ten well-formed places.
int run_watcher(const std::string& home_dir, const std::string& stop_file) {
  alarm(60);
  testing_support::FreshDoor fresh;
  testing_support::FakeClock clock;
  hw::FileTable files;  // the node's own files and local screen
  hw::Console console;
  local_node(home_dir);
  try {
    // The table is shown only once a start-up has made it.
    while (!hw::file_readable(home_dir + kScores)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int pass = 0; pass < 100000 && !hw::file_readable(stop_file); ++pass) {
      READ_SCORES();
      for (int n = 1; n <= 10; ++n)
        if (!well_formed(game().score_table[n])) return 3;
    }
  } catch (...) {
    return 2;
  }
  return 0;
}

// The exit status of a child, waiting at most a minute for it.
int wait_for(ChildProcess& child) {
  std::optional<int> status = child.wait_for_end(60);
  if (!status) return -1;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

// With the board's bulletin on, each node writes it after letting go of the
// table's lock: whatever order they do it in, the bulletin at the end shows
// the table at the end.
class ScoreConcurrencyTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScoreConcurrencyTest, NodesFinishingAtOnceLoseNoScore) {
  const std::string bulletin = GetParam();
  TempDoor door;  // no score file yet: every node starts up to find it missing
  const std::string stop_file = door.path("STOP");
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<ChildProcess> nodes;
  for (int node = 0; node < kNodes; ++node) {
    nodes.push_back(fork_child([&] {
      close(gate[1]);
      char c;
      (void)read(gate[0], &c, 1);  // all nodes start together
      return run_node(door.dir(), node, bulletin);
    }));
    ASSERT_TRUE(nodes.back().started());
  }
  ChildProcess watcher = fork_child([&] {
    close(gate[1]);
    char c;
    (void)read(gate[0], &c, 1);
    return run_watcher(door.dir(), stop_file);
  });
  ASSERT_TRUE(watcher.started());
  close(gate[0]);
  close(gate[1]);  // opens the gate

  for (int node = 0; node < kNodes; ++node) EXPECT_EQ(wait_for(nodes[node]), 0) << "node " << node + 1;
  door.write("STOP", "");
  EXPECT_EQ(wait_for(watcher), 0) << "the watcher saw a damaged table";

  // Every node's last score is there, sorted, with MR. TROVELL below them.
  std::vector<std::string> expected;
  for (int node = kNodes - 1; node >= 0; --node)
    expected.push_back(place(node_name(node), "[  " + std::to_string(final_score(node)) + " ]"));
  expected.push_back(kMr);
  EXPECT_EQ(door.read(kScores), table(expected));
  if (!bulletin.empty()) {
    EXPECT_EQ(door.read(bulletin), score_bulletin(score_table_from_bytes(door.read(kScores)), BulletinForm::Plain));
  }
}

INSTANTIATE_TEST_SUITE_P(Bulletin, ScoreConcurrencyTest, ::testing::Values("", "TOP10.TXT"),
                         [](const auto& info) { return std::string(*info.param ? "On" : "Off"); });


// The board's bulletin, written by the door itself inside the table's write.
class ScoreBulletinTest : public ScoreFileTest {
 protected:
  void SetUp() override {
    ScoreFileTest::SetUp();
    door.write(kScores, table({kMr}));
    game().player_name = "JOHN DOE";
  }
  ScoreTable table_now() const { return score_table_from_bytes(door.read(kScores)); }
};

TEST_F(ScoreBulletinTest, TheDoorWritesTheBulletinAfterAScoreChange) {
  game().bulletin_path = door.path("TOP10.TXT");
  game().player_score = 7;
  write_scores();
  ASSERT_TRUE(door.exists("TOP10.TXT"));
  std::string bulletin = door.read("TOP10.TXT");
  EXPECT_EQ(bulletin, score_bulletin(table_now(), BulletinForm::Plain));
  EXPECT_NE(bulletin.find(" 1. JOHN DOE"), std::string::npos) << bulletin;
  EXPECT_NE(bulletin.find(" 2. MR. TROVELL"), std::string::npos) << bulletin;
}

TEST_F(ScoreBulletinTest, ARelativePathIsInTheDoorDirectoryAndAnAnsNameGetsColours) {
  game().bulletin_path = "TOP10.ANS";
  game().player_score = 3;
  write_scores();
  EXPECT_EQ(door.read("TOP10.ANS"), score_bulletin(table_now(), BulletinForm::Ansi));
}

TEST_F(ScoreBulletinTest, AQuizThatChangesNothingWritesNothing) {
  game().bulletin_path = door.path("TOP10.TXT");
  game().player_score = 0;
  write_scores();
  EXPECT_FALSE(door.exists("TOP10.TXT"));
}

// A node killed with kill -9 while it held the bulletin's lock, after its
// temporary file was made and before the rename, leaves the bulletin behind
// the table (a later update by another node left its bulletin to the
// holder) and the temporary file: the next start of the door puts both
// right.
TEST_F(ScoreBulletinTest, TheNextStartAfterANodeKilledBeforeTheBulletinsRenameWritesItAgain) {
  game().bulletin_path = "TOP10.TXT";
  game().player_score = 3;
  write_scores();
  const std::string before = door.read("TOP10.TXT");
  const std::string temporary = "TOP10.TXT.a1B2c3";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  ChildProcess holder = fork_child([&] {
    int fd = ::open(door.path("TROVELL/BULLETIN.SEQ").c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLKW, &fl) != 0) return 2;
    door.write(temporary, "half a bulletin");
    (void)!::write(ready[1], "x", 1);
    ::pause();
    return 0;
  });
  ASSERT_TRUE(holder.started());
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  game().player_name = "JANE ROE";
  game().player_score = 9;
  write_scores();
  EXPECT_EQ(door.read("TOP10.TXT"), before) << "left to the node that holds the bulletin's lock";
  holder.kill();
  std::filesystem::last_write_time(door.path(temporary),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));

  door.write_local_ini();
  door.write("DALVANE.INI", door.read("DALVANE.INI") + "trovell bulletin=TOP10.TXT\r\n");
  door.install_sample_questions();
  testing_support::DoorHarness h;
  h.run({"NODE=1", "LOCAL"}, door.ini_path());
  std::string bulletin = door.read("TOP10.TXT");
  EXPECT_EQ(bulletin, score_bulletin(score_table_from_bytes(door.read(kScores)), BulletinForm::Plain));
  EXPECT_NE(bulletin.find("JANE ROE"), std::string::npos) << bulletin;
  EXPECT_FALSE(door.exists(temporary)) << "the killed node's temporary file";
}

// A temporary file as young as one being written now is another node's.
TEST_F(ScoreBulletinTest, AStartLeavesAYoungTemporaryFileToItsWriter) {
  game().bulletin_path = "TOP10.TXT";
  door.write("TOP10.TXT.x9Y8z7", "being written");
  refresh_score_bulletin();
  EXPECT_TRUE(door.exists("TOP10.TXT.x9Y8z7"));
  EXPECT_EQ(door.read("TOP10.TXT"), score_bulletin(table_now(), BulletinForm::Plain)) << "missing, so made";
}

TEST_F(ScoreBulletinTest, ABulletinThatCannotBeWrittenLeavesTheTableToBeKept) {
  game().bulletin_path = door.path("NO/SUCH/DIR/TOP10.TXT");
  game().player_score = 7;
  EXPECT_NO_THROW(write_scores());
  EXPECT_NE(door.read(kScores).find("JOHN DOE"), std::string::npos);
  EXPECT_NE(door.read("ERROR.LOG").find("the bulletin was not written: " + game().bulletin_path), std::string::npos)
      << "the sysop is told";
}

}  // namespace
