// dalvset league end to end: real door directories made by dalvset init,
// the real program exporting on one board and importing on another (the
// file echo's files carried over by hand, as a mailer would), and the
// files each leaves: the ledger, the network top ten, the log, the key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dalvset/dalvset_run.h"
#include "game/bulletin.h"

namespace fs = std::filesystem;

namespace {

using namespace dalvset_testing;

// Builds one row of a score file: the name padded or cut to 49 bytes, then the score right-aligned
// in three places. For 42 that is 49 + "[ " + " 42" + " ]    " = 60 bytes. The min keeps the count
// of padding blanks from going below zero for a score of more than three digits.
std::string place(const std::string& name, int score) {
  std::string digits = std::to_string(score), r = name;
  r.resize(49, ' ');
  return r + "[ " + std::string(3 - std::min<size_t>(digits.size(), 3), ' ') + digits + " ]    ";
}

// One board: a door directory with the league's keys, its file echo's
// outbound (a filebox) and its file area.
struct Board : TempDir {
  std::string address;
  // The base class has made the directory by now, so path can be used. init writes the
  // configuration first and the league keys are appended to it, with extra at the very end. init
  // only offers these keys behind REM, so the appended lines are the ones in force.
  Board(const std::string& title, const std::string& address_, const std::string& extra = "") : address(address_) {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    Finished made = dalvset({"init", path, "--bbs-name", title});
    EXPECT_EQ(made.status, 0) << made.err;
    fs::create_directories(out());
    fs::create_directories(area());
    std::string ini = read_file(path + "DALVANE.INI");
    ini += "trovell league=SHOWBIZ\r\ntrovell league address=" + address + "\r\ntrovell league uplink=21:3/100\r\n"
           "trovell league area=TRV_LEAGUE\r\ntrovell league password=SECRET\r\ntrovell league filebox=" + out() +
           "\r\ntrovell league inbox=" + area() + "\r\n" + extra;
    write_file(path + "DALVANE.INI", ini);
  }
  std::string out() const { return path + "out/"; }
  std::string area() const { return path + "area/"; }
  std::string file(const std::string& name) const { return path + "TROVELL/" + name; }
  std::string table() const { return read_file(file("LEAGUE.SCR")); }
  std::string log() const { return read_file(file("LEAGUE.LOG")); }
  void scores(const std::vector<std::pair<std::string, int>>& places) const {
    std::string bytes;
    for (const auto& [name, score] : places) bytes += place(name, score);
    // Ten rows of 60 bytes make a full table; unused places are blanks. Each call writes the whole
    // file anew, so scores given earlier are gone.
    bytes.resize(600, ' ');
    write_file(file("TROVELL.SCR"), bytes);
  }
  Finished league(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--dir", path, "league"});
    return dalvset(args);
  }
  // For commands that must succeed. A failure is recorded but does not stop the test, and args
  // needs at least one word, as the message names the command by it.
  Finished ok(std::vector<std::string> args) const {
    Finished f = league(args);
    EXPECT_EQ(f.status, 0) << "league " << args[0] << ": " << f.err;
    return f;
  }
  // The record the last export left in the outbound.
  std::string record() const {
    // Directory order is not defined, so this relies on the outbound holding a single record: an
    // export is expected to take the place of the one before it.
    for (const auto& e : fs::directory_iterator(out()))
      if (e.path().extension() == ".TLG") return read_file(e.path().string());
    // The empty text returned after this makes later checks for content fail too, but lets the
    // test run on.
    ADD_FAILURE() << "no record in " << out();
    return {};
  }
  // Hands what this board sent to another board's file area, as its
  // processor would, under the name given.
  void deliver_to(const Board& other, const std::string& name = "") const {
    // Copies and does not move, so the same record can be delivered again, to several boards or
    // under another name. The receiving board may be this one, as when an echo returns its own
    // record.
    for (const auto& e : fs::directory_iterator(out()))
      if (e.path().extension() == ".TLG")
        write_file(other.area() + (name.empty() ? e.path().filename().string() : name), read_file(e.path().string()));
  }
};

// Changes the first match only. A missing from is reported, because a test that meant to alter a
// record would otherwise pass on an unaltered one.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(LeagueCommandTest, TwoBoardsExchangeRecordsAndWriteTheSameTable) {
  Board a("Sunset Strip", "21:3/110"), b("Bay Side", "21:3/120");
  // The literal is split after \x82 because a hex escape takes in every hex digit that follows,
  // and E is one. The byte itself is outside ASCII and travels in the record as %82.
  a.scores({{"JOHN DOE", 42}, {"MR. TROVELL", 1}, {"REN\x82" "E", 7}});
  b.scores({{"JANE ROE", 30}});
  // init has to come first, since export needs the key it makes. Each board is new, so its first
  // record is number 1.
  for (Board* x : {&a, &b}) {
    x->ok({"init"});
    Finished sent = x->ok({"export"});
    EXPECT_TRUE(contains(sent.out, "seq 1")) << sent.out;
  }
  EXPECT_FALSE(contains(a.record(), "MR. TROVELL")) << "the door's first entry is nobody's";
  EXPECT_TRUE(contains(a.record(), "REN%82E"));
  a.deliver_to(b);
  b.deliver_to(a);
  for (Board* x : {&a, &b}) {
    Finished taken = x->ok({"import"});
    EXPECT_TRUE(contains(taken.out, "Took 1 record, refused 0")) << taken.out;
  }
  // The rows are ordered by score across both boards: 42, 30 and 7 start at bytes 0, 60 and 120.
  // Each name carries its board's title, which is what tells players of the same name apart.
  std::string table = a.table();
  ASSERT_EQ(table.size(), 600u);
  EXPECT_EQ(b.table(), table) << "both boards write byte-identical tables";
  EXPECT_EQ(table.substr(0, 60), place("JOHN DOE @ Sunset Strip", 42));
  EXPECT_EQ(table.substr(60, 60), place("JANE ROE @ Bay Side", 30));
  EXPECT_EQ(table.substr(120, 60), place("REN\x82" "E @ Sunset Strip", 7));
  EXPECT_TRUE(contains(b.log(), "pinned the key of 21:3/110 on first use"));

  Finished bulletin = dalvset({"--dir", b.path, "scores", "--league"});
  ASSERT_EQ(bulletin.status, 0) << bulletin.err;
  // The expected text is rendered from the table's bytes by the same function the door uses, so
  // this checks that the command reads the league table under its own heading, not the layout
  // itself.
  EXPECT_EQ(bulletin.out, score_bulletin(score_table_from_bytes(table), BulletinForm::Plain,
                                         "==== SHOWBIZ LEAGUE TOP TEN ===="));
  Finished ansi = dalvset({"--dir", b.path, "scores", "--league", "--ansi", "--output", b.path + "LEAGUE.ANS"});
  ASSERT_EQ(ansi.status, 0) << ansi.err;
  EXPECT_TRUE(contains(read_file(b.path + "LEAGUE.ANS"), "JANE ROE @ Bay Side"));

  // The hub's echo may bring a board's own record back to it.
  a.deliver_to(a, "OWN.TLG");
  EXPECT_TRUE(contains(a.ok({"import"}).out, "refused 0, passed over 1"));
  EXPECT_TRUE(contains(a.log(), "passed over this board's own record 21:3/110 epoch 1 seq 1"));
  EXPECT_EQ(a.table(), table);

  // Read again unchanged, the file area is no news.
  Finished again = b.ok({"import"});
  // The unchanged item is the record from the first import, still lying in the file area. It is
  // recognised and not counted as a duplicate or refused.
  EXPECT_TRUE(contains(again.out, "Took 0 records, refused 0 (0 items read, 1 unchanged")) << again.out;
  EXPECT_EQ(b.table(), table);
}

TEST(LeagueCommandTest, ForgedReplayedAndDuplicateRecordsAreRefusedAndLogged) {
  Board a("Sunset Strip", "21:3/110"), b("Bay Side", "21:3/120");
  // Same address as the first board but a key of its own, as each league init makes a new one.
  Board impostor("Fake Strip", "21:3/110");
  for (Board* x : {&a, &b, &impostor}) x->ok({"init"});
  a.scores({{"JOHN DOE", 42}});
  a.ok({"export"});
  // Kept as text now, because the next export replaces the file. Only the second record is
  // delivered to the other board, which makes this one an older record when it turns up later.
  std::string first = a.record();
  a.scores({{"JOHN DOE", 50}});
  a.ok({"export"});
  std::string second = a.record();
  ASSERT_TRUE(contains(second, "seq 2"));
  a.deliver_to(b);
  b.ok({"import"});
  const std::string table = b.table();
  ASSERT_TRUE(contains(table, "JOHN DOE @ Sunset Strip"));

  impostor.scores({{"JOHN DOE", 9999}});
  impostor.ok({"export"});
  struct Case {
    const char* what;
    std::string text;
    const char* logged;
  };
  // Each case fails a different check. The altered score keeps its length, 50 to 99, so the line
  // still reads well and only the signature can tell.
  const Case cases[] = {
      {"a duplicate under a mailer's new name", second, "is a duplicate of a record taken before"},
      {"a replay of the older record", first, "is a replay of an older record"},
      {"a score raised after signing", replaced(second, "score 50 ", "score 99 "), "signature does not match"},
      {"another key claiming the board", impostor.record(), "another key than the one pinned for 21:3/110"},
      {"an unknown version", replaced(second, "TROVELL-LEAGUE 1", "TROVELL-LEAGUE 7"), "unknown version 7"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new name each time, X1.TLG.1, X2.TLG.1 and so on, makes the import read the file as a new
    // item. The numbered ending also shows that a file renamed on arrival is still picked up.
    write_file(b.area() + "X" + std::to_string(++n) + ".TLG.1", c.text);
    // A refusal is not a failure of the command: import still exits with zero, and the refusal is
    // seen in its output, the log and the unchanged table.
    Finished f = b.ok({"import"});
    EXPECT_TRUE(contains(f.out, "refused 1")) << c.what << ": " << f.out;
    EXPECT_EQ(b.table(), table) << c.what;
    EXPECT_TRUE(contains(b.log(), c.logged)) << c.what << ":\n" << b.log();
  }
  Finished status = b.ok({"status"});
  EXPECT_TRUE(contains(status.out, "21:3/110")) << status.out;
  // One for each of the five cases above, so the count is kept from one run to the next.
  EXPECT_TRUE(contains(status.out, "refused 5")) << status.out;
  EXPECT_TRUE(contains(status.out, "Last refusals")) << status.out;
}

TEST(LeagueCommandTest, AnExportSendsOnlyAChangeOrTheWeeklyResend) {
  Board a("Sunset Strip", "21:3/110");
  a.ok({"init"});
  a.scores({{"JOHN DOE", 42}});
  EXPECT_TRUE(contains(a.ok({"export"}).out, "seq 1"));
  EXPECT_TRUE(contains(a.ok({"export"}).out, "Nothing changed"));
  // A best never goes down, even when the board's own table does.
  a.scores({{"JOHN DOE", 12}});
  // The lower score, 12, changes nothing that would be sent, as the ledger still holds 42 as this
  // player's best.
  EXPECT_TRUE(contains(a.ok({"export"}).out, "Nothing changed"));
  EXPECT_TRUE(contains(a.record(), "score 42 "));
  a.scores({{"JOHN DOE", 12}, {"JANE ROE", 5}});
  // Two players: the new one, and the first with the best of 42 that an earlier export put in the
  // ledger.
  EXPECT_TRUE(contains(a.ok({"export"}).out, "seq 2, 2 players (what it sends changed)"));

  // Eight days later, nothing changed: the weekly resend.
  std::string ledger = read_file(a.file("LEAGUE.OWN"));
  size_t at = ledger.find("sent ");
  ASSERT_NE(at, std::string::npos) << ledger;
  // "sent " is five characters long and the time after it 20, so the new time fits in place and
  // the rest of the ledger stays as it was. A time in the year 2000 is more than a week ago
  // whenever the test runs.
  ledger.replace(at + 5, 20, "2000-01-01T00:00:00Z");
  write_file(a.file("LEAGUE.OWN"), ledger);
  EXPECT_TRUE(contains(a.ok({"export"}).out, "seq 3, 2 players (the weekly resend)"));
  // The resend must have recorded a new time in the ledger, or every later export would go out as
  // a resend too.
  EXPECT_TRUE(contains(a.ok({"export"}).out, "Nothing changed"));
  // --force sends although nothing changed and no week has passed, and still takes the next
  // number.
  EXPECT_TRUE(contains(a.ok({"export", "--force"}).out, "seq 4"));
}

TEST(LeagueCommandTest, ARecordKeepsWithinItsLimitsWhateverTheLedgerHolds) {
  Board a("Sunset Strip", "21:3/110", "trovell league places sent=500\r\n");
  a.ok({"init"});
  // 600 players with 49-byte names; the 30 best begin with twenty '%',
  // whose escapes would stretch their lines past 79 columns.
  std::string ledger = "TROVELL-LEAGUE-OWN 1\nepoch 1\nseq 0\n";
  // Scores run from 1 to 600. From i = 570, that is score 571, the first 20 characters of the name
  // become '%'. Each is written as %25, so those 49 bytes take 20 * 3 + 29 = 89 characters, too
  // long for a line before anything else is added.
  for (int i = 0; i < 600; ++i) {
    std::string name = "PLAYER " + std::to_string(1000 + i);
    name.resize(49, 'X');
    std::string escaped = name;
    if (i >= 570) {
      escaped = name.substr(20);
      for (int n = 0; n < 20; ++n) escaped = "%25" + escaped;
    }
    ledger += "best " + std::to_string(1 + i) + " 2026-12-01 " + escaped + "\n";
  }
  write_file(a.file("LEAGUE.OWN"), ledger);
  Finished sent = a.ok({"export"});
  EXPECT_TRUE(contains(sent.out, "left out")) << sent.out;
  std::string record = a.record();
  EXPECT_LE(record.size(), 32u * 1024);
  EXPECT_FALSE(contains(record, "%25%25")) << "the over-long lines stay home";
  EXPECT_FALSE(contains(record, "score 600 "));
  // 570 is the best score whose line fits. Five hundred places counted down from it end at 71, so
  // 100 would be among them if size did not matter; its absence shows that the size limit cut the
  // list first.
  EXPECT_TRUE(contains(record, "score 570 ")) << "the best that fit first";
  EXPECT_FALSE(contains(record, "score 100 ")) << "500 places would reach 71: the rest go past 32 KiB";
  // A shortened record must still be a valid one, so another board takes it and shows its best
  // score.
  Board b("Bay Side", "21:3/120");
  b.ok({"init"});
  a.deliver_to(b);
  EXPECT_TRUE(contains(b.ok({"import"}).out, "Took 1 record, refused 0"));
  EXPECT_TRUE(contains(b.table(), "[ 570 ]"));
}

TEST(LeagueCommandTest, ACommandLineItCannotUseIsRefusedBeforeAnyFileIsTouched) {
  Board a("Sunset Strip", "21:3/110");
  // Each line is wrong in its own way: no command, an unknown one, a missing argument, an option
  // that belongs to another command, or a word too many. All must end with status 2.
  const std::vector<std::vector<std::string>> lines = {
      {}, {"frobnicate"}, {"trust", "21:3/120"}, {"export", "--remove"}, {"init", "extra"},
      {"roster"}, {"exclude", "--remove"}, {"status", "--force"},
  };
  for (const auto& line : lines) {
    Finished f = a.league(line);
    EXPECT_EQ(f.status, 2) << (line.empty() ? "(nothing)" : line[0]) << ": " << f.err;
  }
  // The log would be the first trace of a command that had begun its work.
  EXPECT_FALSE(fs::exists(a.file("LEAGUE.LOG")));
  Finished help = a.ok({"--help"});
  EXPECT_TRUE(contains(help.out, "export [--force]")) << help.out;
  EXPECT_EQ(dalvset({"help", "league"}).out, help.out);
}

TEST(LeagueCommandTest, TheKeyIsTheOwnersAloneAndTheLeagueIsOffUntilSet) {
  Board a("Sunset Strip", "21:3/110");
  Finished made = a.ok({"init"});
  // The mask drops the set-id and sticky bits, so the comparison is about the nine permission
  // bits: read and write for the owner, nothing for group or others.
  EXPECT_EQ(fs::status(a.file("LEAGUE.KEY")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  Finished again = a.ok({"init"});
  // The key stands on an indented line of its own: the 3 skips the newline and two blanks, and 44
  // is the length of the key's text.
  std::string key = made.out.substr(made.out.find("\n  ") + 3, 44);
  EXPECT_TRUE(contains(again.out, key)) << "a second init keeps the key";
  EXPECT_TRUE(contains(a.ok({"status"}).out, key));

  // A board made by init alone has the league keys only behind REM, so export must refuse and must
  // not even start a log.
  TempDir plain;
  ASSERT_EQ(dalvset({"init", plain.path}).status, 0);
  Finished off = dalvset({"--dir", plain.path, "league", "export"});
  EXPECT_EQ(off.status, 1);
  EXPECT_TRUE(contains(off.err, "in no league")) << off.err;
  EXPECT_FALSE(fs::exists(plain.path + "TROVELL/LEAGUE.LOG"));
  // This board has its league settings but never ran league init, so the message has to name the
  // command that makes the key.
  Board no_key("X", "21:3/111");
  Finished keyless = no_key.league({"export"});
  EXPECT_EQ(keyless.status, 1);
  EXPECT_TRUE(contains(keyless.err, "dalvset league init makes it")) << keyless.err;
  // The address has no node part after the net number, so it is refused when the command reads it.
  Board bad("X", "21:3", "");
  EXPECT_TRUE(contains(bad.league({"init"}).err, "must be this board's FTN address"));
}

TEST(LeagueCommandTest, AnExcludedPlayerAndAResetSeasonLeaveTheOtherBoards) {
  Board a("Sunset Strip", "21:3/110"), b("Bay Side", "21:3/120");
  a.ok({"init"});
  b.ok({"init"});
  a.scores({{"JOHN DOE", 42}, {"JANE ROE", 30}});
  a.ok({"export"});
  a.deliver_to(b);
  b.ok({"import"});
  ASSERT_TRUE(contains(b.table(), "JOHN DOE @"));

  // The name comes as separate words in lower case and still finds JOHN DOE. Excluding starts a
  // new epoch, because other boards keep a player's best within an epoch and would not drop the
  // row otherwise.
  Finished ex = a.ok({"exclude", "john", "doe"});
  EXPECT_TRUE(contains(ex.out, "epoch 2 begins")) << ex.out;
  EXPECT_TRUE(contains(a.ok({"exclude"}).out, "JOHN DOE"));
  a.ok({"export"});
  EXPECT_FALSE(contains(a.record(), "JOHN DOE"));
  a.deliver_to(b);
  b.ok({"import"});
  EXPECT_FALSE(contains(b.table(), "JOHN DOE")) << "the new epoch replaced the board's rows";
  EXPECT_TRUE(contains(b.table(), "JANE ROE @ Sunset Strip"));

  // The reset is the second new epoch, after the one for the exclusion. The board's own score file
  // still holds the old scores, but they count as last season's, so the record lists no players
  // and clears this board's rows elsewhere.
  a.ok({"reset"});
  a.ok({"export"});
  EXPECT_TRUE(contains(a.record(), "epoch 3\n"));
  EXPECT_TRUE(contains(a.record(), "end 0\n")) << "unchanged places do not come back";
  a.deliver_to(b);
  b.ok({"import"});
  EXPECT_FALSE(contains(b.table(), "@ Sunset Strip"));
  // One point more than JANE ROE's old 30 is a changed place, so it counts for the new season.
  a.scores({{"JANE ROE", 31}});
  a.ok({"export"});
  EXPECT_TRUE(contains(a.record(), "score 31 "));
}

TEST(LeagueCommandTest, AKeyPinnedByHandOrTheCoordinatorsRosterDecides) {
  Board a("Sunset Strip", "21:3/110"), impostor("Fake", "21:3/110"), c("Hub", "21:3/100");
  for (Board* x : {&a, &impostor, &c}) x->ok({"init"});
  // status prints the key after "key: ", five characters, and the key's text is 44 long. The
  // command runs twice here, which works because it prints the same key each time.
  std::string a_key = a.ok({"status"}).out.substr(a.ok({"status"}).out.find("key: ") + 5, 44);
  std::string c_key = c.ok({"status"}).out.substr(c.ok({"status"}).out.find("key: ") + 5, 44);
  a.scores({{"JOHN DOE", 42}});
  a.ok({"export"});
  impostor.scores({{"JOHN DOE", 99}});
  impostor.ok({"export"});

  // Pinned by hand before any record: the impostor arriving first is refused.
  Board b("Bay Side", "21:3/120");
  b.ok({"init"});
  b.ok({"trust", "21:3/110", a_key});
  // The names are meant to put the impostor's record ahead of the real one. With pinning on first
  // use the first to arrive would win; the key set by hand has to decide instead.
  impostor.deliver_to(b, "1.TLG");
  a.deliver_to(b, "2.TLG");
  b.ok({"import"});
  EXPECT_TRUE(contains(b.table(), place("JOHN DOE @ Sunset Strip", 42)));
  EXPECT_TRUE(contains(b.log(), "refused 21:3/110 from " + b.area() + "1.TLG"));
  // A key that cannot be read gives status 1, not the 2 of a wrong command line: the words are in
  // the right places, only the value is bad.
  EXPECT_EQ(b.league({"trust", "21:3/110", "not-a-key"}).status, 1);

  // With a coordinator, only the roster's members count.
  Board d("Deep Bay", "21:3/130", "trovell league coordinator key=" + c_key + "\r\n");
  d.ok({"init"});
  a.deliver_to(d);
  d.ok({"import"});
  EXPECT_TRUE(contains(d.log(), "is not on the coordinator's roster (no roster has arrived yet)"));
  write_file(c.path + "roster.txt", "# the league's boards\nmember 21:3/110 " + a_key + "\nban 21:3/666\n");
  Finished roster = c.ok({"roster", c.path + "roster.txt"});
  ASSERT_TRUE(contains(roster.out, "TROVELL-LEAGUE-ROSTER 1\n"));
  write_file(d.area() + "ROSTER.TXT", roster.out);
  // The record is not delivered a second time. The import must look again at the one it turned
  // away, now that the roster names its board and key.
  d.ok({"import"});
  EXPECT_TRUE(contains(d.table(), place("JOHN DOE @ Sunset Strip", 42))) << d.log();
  EXPECT_TRUE(contains(d.ok({"status"}).out, "roster (seq 1, 1 member, 1 ban)"));

  // A roster made with another key is nobody's word; a later one bans A.
  Finished fake = impostor.ok({"roster", c.path + "roster.txt"});
  // Its contents are the same as the coordinator's list; only the key that signed it differs, so
  // the signature alone decides.
  write_file(d.area() + "FAKE.TXT", fake.out);
  d.ok({"import"});
  EXPECT_TRUE(contains(d.log(), "roster: the signature is not the coordinator's"));
  // The new list has the ban and no member line. The coordinator's second roster replaces the
  // first, and rows already taken from the board have to go too, leaving ten blank rows of 60
  // bytes.
  write_file(c.path + "roster.txt", "ban 21:3/110\n");
  write_file(d.area() + "ROSTER2.TXT", c.ok({"roster", c.path + "roster.txt"}).out);
  d.ok({"import"});
  EXPECT_EQ(d.table(), std::string(600, ' ')) << "a banned board's rows leave the table";
}

}  // namespace
