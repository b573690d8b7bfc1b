// The league over a real FTN network on 127.0.0.1: a hub and two leaves,
// each with its own door directory (made by dalvset init), its own BSO
// outbound and Debian's binkd on a free port with CRAM-MD5 session
// passwords; the data echo through Debian's crashmail into *.MSG areas.
// Players are seeded on every board, each board exports, and once the
// records arrived each imports: the three network tables must be the same
// bytes and hold every board's players. Then a duplicate, a replay of an
// older record, a record whose score was raised after signing, and one
// claiming a board under another key reach the far leaf: its table stays as
// it was and the log says why.
//
// Debian ships no TIC processor: the file echo's processing on each board is
// a test-only step (league_network.h says what it does), which also forwards
// at the hub. The figures printed are the times from a leaf's export to its
// players in the far leaf's table (and to their arrival at the hub).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dalvset/dalvset_run.h"
#include "e2e/league_network.h"

namespace fs = std::filesystem;

namespace {

using namespace dalvset_testing;
using league_network::Board;
using league_network::Network;
using league_network::Route;
using Clock = std::chrono::steady_clock;

// Far beyond what a loopback network under load needs.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kRound = std::chrono::milliseconds(100);

Finished league(const Board& b, std::vector<std::string> args) {
  args.insert(args.begin(), {"--dir", b.door, "league"});
  return dalvset(args);
}

std::string table_of(const Board& b) { return read_file(b.door + "TROVELL/LEAGUE.SCR"); }
std::string log_of(const Board& b) { return read_file(b.door + "TROVELL/LEAGUE.LOG"); }

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs the boards' schedules until done() holds; false when it never did.
template <typename Done>
bool run_until(Network& net, Done done) {
  auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    net.run_schedules();
    if (done()) return true;
    std::this_thread::sleep_for(kRound);
  }
  return false;
}

// An item in the board's inbox, as the board's own processor or tosser
// would have left it: a file in the file area, or a stored message.
std::string deliver(const Board& b, Route route, const std::string& name, const std::string& record) {
  if (route == Route::kFileEcho) {
    write_file(b.file_area + name, record);
    return b.file_area + name;
  }
  int highest = 1;
  for (const auto& e : fs::directory_iterator(b.msg_area))
    highest = std::max(highest, std::atoi(e.path().filename().string().c_str()));
  std::string text = "AREA:SHOWBIZ_DAT\r";
  for (char c : record) text += c == '\n' ? '\r' : c;
  std::string header(190, '\0');
  header.replace(0, name.size(), name);
  std::string file = std::to_string(highest + 1) + ".msg";
  write_file(b.msg_area + file, header + text + " * Origin: Somewhere (21:3/110)\r" + std::string(1, '\0'));
  return "msg:" + b.msg_area + file;
}

// The record of board with seq as found in the board's inbox.
std::string record_in_inbox(const Board& b, Route route, const std::string& board, int seq) {
  std::string dir = route == Route::kFileEcho ? b.file_area : b.msg_area;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string text = read_file(e.path().string());
    for (char& c : text) c = c == '\r' ? '\n' : c;
    size_t start = text.find("TROVELL-LEAGUE 1\n");
    while (start != std::string::npos) {
      size_t end = text.find("\nend ", start);
      if (end == std::string::npos) break;
      size_t after = text.find('\n', end + 1);
      // The signature lines after end.
      while (after != std::string::npos && text.compare(after + 1, 4, "sig ") == 0) after = text.find('\n', after + 1);
      std::string record = text.substr(start, after == std::string::npos ? std::string::npos : after + 1 - start);
      if (record.find("\nboard " + board + "\n") != std::string::npos &&
          record.find("\nseq " + std::to_string(seq) + "\n") != std::string::npos)
        return record;
      start = text.find("TROVELL-LEAGUE 1\n", start + 1);
    }
  }
  return "";
}

void run_league(Route route) {
  TempDir root;
  Network net(root.path, route);
  if (!net.started()) {
    if (net.why_not().find("not installed") != std::string::npos) GTEST_SKIP() << net.why_not();
    FAIL() << net.why_not();
  }
  Board& hub = net.hub();
  Board& a = net.leaf_a();
  Board& b = net.leaf_b();
  league_network::seed_players(hub, {{"MARILYN M", 77}, {"CARY G", 12}});
  league_network::seed_players(a, {{"JOHN DOE", 42}, {"JANE ROE", 17}});
  league_network::seed_players(b, {{"Ren\x82" "e", 55}, {"BOB ROE", 9}});
  for (Board* x : {&hub, &a, &b}) {
    Finished init = league(*x, {"init"});
    ASSERT_EQ(init.status, 0) << x->system << ": " << init.err;
  }

  // Every board exports; each must see the two others' records.
  Clock::time_point exported = Clock::now();
  for (Board* x : {&a, &hub, &b}) {
    Finished e = league(*x, {"export"});
    ASSERT_EQ(e.status, 0) << x->system << ": " << e.err << e.out;
  }
  std::vector<double> to_far_leaf, to_hub;
  bool at_hub = false, at_far_leaf = false;
  bool arrived = run_until(net, [&] {
    if (!at_hub && league_network::inbox_holds(hub, route, a.board_address, 1)) {
      at_hub = true;
      to_hub.push_back(seconds_since(exported));
    }
    if (!at_far_leaf && league_network::inbox_holds(b, route, a.board_address, 1)) {
      league(b, {"import"});
      if (table_of(b).find("JOHN DOE @ Sunset Strip") != std::string::npos) {
        at_far_leaf = true;
        to_far_leaf.push_back(seconds_since(exported));
      }
    }
    for (Board* x : {&hub, &a, &b})
      for (Board* y : {&hub, &a, &b})
        if (x != y && !league_network::inbox_holds(*x, route, y->board_address, 1)) return false;
    return at_hub && at_far_leaf;
  });
  ASSERT_TRUE(arrived) << net.logs();

  for (Board* x : {&hub, &a, &b}) {
    Finished i = league(*x, {"import"});
    ASSERT_EQ(i.status, 0) << x->system << ": " << i.err;
  }
  std::string table = table_of(hub);
  EXPECT_EQ(table_of(a), table);
  EXPECT_EQ(table_of(b), table);
  for (const char* player : {"MARILYN M @ Hub City", "CARY G @ Hub City", "JOHN DOE @ Sunset Strip",
                             "JANE ROE @ Sunset Strip", "Ren\x82" "e @ Vine Street", "BOB ROE @ Vine Street"})
    EXPECT_NE(table.find(player), std::string::npos) << player << "\n" << table << net.logs();

  // A leaf's player does better, a few times: each new record reaches the
  // far leaf's table.
  std::string first_record = record_in_inbox(b, route, a.board_address, 1);
  ASSERT_FALSE(first_record.empty());
  int seq = 1;
  for (int score : {44, 46, 48}) {
    league_network::seed_players(a, {{"JOHN DOE", score}, {"JANE ROE", 17}});
    Clock::time_point t = Clock::now();
    Finished e = league(a, {"export"});
    ASSERT_EQ(e.status, 0) << e.err;
    ++seq;
    bool hub_has = false;
    std::string shown = "JOHN DOE @ Sunset Strip                          [  " + std::to_string(score) + " ]";
    bool far = run_until(net, [&] {
      if (!hub_has && league_network::inbox_holds(hub, route, a.board_address, seq)) {
        hub_has = true;
        to_hub.push_back(seconds_since(t));
      }
      if (!league_network::inbox_holds(b, route, a.board_address, seq)) return false;
      league(b, {"import"});
      if (table_of(b).find(shown) == std::string::npos) return false;
      to_far_leaf.push_back(seconds_since(t));
      return true;
    });
    ASSERT_TRUE(far) << "seq " << seq << "\n" << table_of(b) << net.logs();
  }
  for (Board* x : {&hub, &a}) league(*x, {"import"});
  EXPECT_EQ(table_of(hub), table_of(b));
  EXPECT_EQ(table_of(a), table_of(b));

  // What must change nothing at the far leaf.
  std::string latest = record_in_inbox(b, route, a.board_address, seq);
  ASSERT_FALSE(latest.empty());
  std::string raised = latest;
  size_t score_at = raised.find("score 48 ");
  ASSERT_NE(score_at, std::string::npos) << raised;
  raised.replace(score_at, 9, "score 98 ");

  TempDir other;
  Finished made = dalvset({"init", other.path + "door"});
  ASSERT_EQ(made.status, 0) << made.err;
  fs::create_directories(other.path + "box");
  write_file(other.path + "door/DALVANE.INI",
             read_file(other.path + "door/DALVANE.INI") +
                 "\r\ntrovell league=SHOWBIZ\r\ntrovell league address=21:3/110\r\ntrovell league uplink=21:3/100\r\n"
                 "trovell league area=SHOWBIZ\r\ntrovell league title=Sunset Strip\r\ntrovell league filebox=" +
                 other.path + "box\r\n");
  Board impostor;
  impostor.door = other.path + "door/";
  league_network::seed_players(impostor, {{"MALLORY", 999}});
  ASSERT_EQ(league(impostor, {"init"}).status, 0);
  Finished forged = league(impostor, {"export"});
  ASSERT_EQ(forged.status, 0) << forged.err;
  std::string claim;
  for (const auto& e : fs::directory_iterator(other.path + "box"))
    if (e.path().extension() == ".TLG") claim = read_file(e.path().string());
  ASSERT_NE(claim.find("board 21:3/110\n"), std::string::npos) << claim;

  std::string before = table_of(b);
  std::string log_before = log_of(b);
  std::string duplicate = deliver(b, route, "D2C2C4C3.TLG.1", latest);
  std::string replay = deliver(b, route, "REPLAY.TLG", first_record);
  std::string tampered = deliver(b, route, "RAISED.TLG", raised);
  std::string claimed = deliver(b, route, "CLAIM.TLG", claim);
  Finished i = league(b, {"import"});
  EXPECT_EQ(i.status, 0) << i.err;
  EXPECT_EQ(table_of(b), before) << "the table changed";
  std::string log = log_of(b).substr(log_before.size());
  auto line_of = [&log](const std::string& where) {
    size_t at = log.find(" from " + where + ": ");
    if (at == std::string::npos) at = log.find(" from " + where + ", ");
    if (at == std::string::npos) return std::string();
    size_t start = log.rfind('\n', at);
    return log.substr(start == std::string::npos ? 0 : start + 1, log.find('\n', at) - (start == std::string::npos ? 0 : start + 1));
  };
  struct Refusal {
    std::string where;
    const char* why;
  } refusals[] = {
      {duplicate, "duplicate"}, {replay, "replay"}, {tampered, "signature"}, {claimed, "another key"}};
  for (const Refusal& r : refusals) {
    std::string line = line_of(r.where);
    EXPECT_NE(line.find("refused 21:3/110"), std::string::npos) << r.where << ": " << line << "\n" << log;
    EXPECT_NE(line.find(r.why), std::string::npos) << r.where << ": " << line << "\n" << log;
  }

  std::printf("league network (%s): export to the far leaf's table: median %.2f s of %zu (%s); to the hub's "
              "inbox: median %.2f s of %zu\n",
              route == Route::kFileEcho ? "file echo" : "echomail", median(to_far_leaf), to_far_leaf.size(),
              [&] {
                std::string all;
                for (double d : to_far_leaf) all += (all.empty() ? "" : " ") + std::to_string(d).substr(0, 4);
                return all;
              }()
                  .c_str(),
              median(to_hub), to_hub.size());
}

TEST(LeagueNetworkTest, FileEchoThroughBinkdGivesEveryBoardTheSameTable) { run_league(Route::kFileEcho); }

TEST(LeagueNetworkTest, EchomailThroughBinkdAndCrashmailGivesEveryBoardTheSameTable) {
  run_league(Route::kDataEcho);
}

}  // namespace
