// The league's merge: the same records give the same table whatever the
// order, the duplicates and the losses; epochs, ties and trust.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dalvset/league_merge.h"
#include "dalvset/league_record.h"
#include "support/seeded_key.h"

namespace {

using namespace league;

using testing_support::key_from_seed;

// A record as it travels: signed, then read back as an importer reads it.
Record travelled(Record r, const KeyPair& k) {
  // The key goes in before signing because the record text carries a key line and the signature
  // covers it. The record is taken by value, so the caller's copy stays without a key.
  r.public_key = k.public_key;
  Parsed p = parse_record(record_text(r, k.secret_key));
  EXPECT_TRUE(p.ok) << p.reason;
  return p.record;
}

Record record(const std::string& board, long epoch, long seq, std::vector<ScoreLine> scores,
              const std::string& title = "Board") {
  Record r;
  r.league = "SHOWBIZ";
  r.board = board;
  r.title = title;
  r.epoch = epoch;
  r.seq = seq;
  // The day is 10 plus seq modulo 18, so it stays between 10 and 27, two digits and a real
  // December day: seq 17 gives the 27th, seq 18 the 10th again.
  r.issued = "2026-12-" + std::to_string(10 + seq % 18) + "T10:00:00Z";
  r.scores = std::move(scores);
  return r;
}

std::string table_of(const std::vector<Record>& records) {
  NetState state;
  for (const Record& r : records) {
    // Trust is checked before the merge, as for an arriving record. With no coordinator (false),
    // the first record of a board pins its key in the state, so the state has to live across the
    // whole loop.
    TrustCheck t = check_trust(state, r, "SHOWBIZ", false);
    EXPECT_TRUE(t.ok) << t.reason;
    merge_record(state.boards[r.board], r);
  }
  return league_scr_bytes(league_table(state));
}

// The history of three honest boards: each snapshot holds every player's
// best so far, bests only rise, and a reset begins an epoch from nothing.
struct History {
  std::vector<Record> all;
  std::map<std::string, Record> newest;  // by board
};

History make_history(std::mt19937& random) {
  const std::string boards[] = {"21:3/110", "21:3/120", "21:1/100"};
  const std::string titles[] = {"Sunset Strip", "Bay Side", "Hub"};
  History h;
  for (int b = 0; b < 3; ++b) {
    // One key per board, from seeds 1 to 3. A second key for the same board would be refused by
    // the pin in table_of.
    KeyPair k = key_from_seed(static_cast<unsigned char>(b + 1));
    std::map<std::string, Row> best;
    // Only the epoch changes at a reset. The seq keeps rising through all 16 steps, so the last
    // record made for a board is its newest in both epoch and seq.
    long epoch = 1, seq = 0;
    for (int step = 0; step < 16; ++step) {
      // About one step in seven starts a new epoch. The draws below run in the same step, so the
      // first record of an epoch still holds at least one row.
      if (random() % 7 == 0) {
        ++epoch;
        best.clear();
      }
      for (int i = 0; i < 3; ++i) {
        std::string name = "PLAYER " + std::to_string(random() % 9);
        int score = 1 + static_cast<int>(random() % 60);
        std::string date = "2026-12-" + std::to_string(10 + step);
        // The emplace inserts only when the name is new and otherwise returns the row already
        // there. A strictly higher score replaces it with its date: after 20 on the 10th, another
        // 20 on the 12th changes nothing, but 21 takes the 12th.
        auto [it, fresh] = best.emplace(name, Row{score, date});
        if (!fresh && score > it->second.score) it->second = Row{score, date};
      }
      std::vector<ScoreLine> scores;
      for (const auto& [name, row] : best) scores.push_back({row.score, row.date, name});
      // The title changes with the step, from 0 to 2 and round again. The table prints titles
      // beside names, so a merge that kept an old record's title would show up as a different
      // table.
      Record r = travelled(record(boards[b], epoch, ++seq, scores, titles[b] + " " + std::to_string(step % 3)), k);
      h.all.push_back(r);
      h.newest[r.board] = r;
    }
  }
  return h;
}

TEST(LeagueMergeTest, AnyOrderDuplicatesAndLossesGiveTheSameTable) {
  std::mt19937 random(20261222);  // fixed: the same cases on every run
  History h = make_history(random);
  // Three boards with 16 records each.
  ASSERT_EQ(h.all.size(), 48u);
  std::string full = table_of(h.all);
  std::vector<Record> newest;
  for (const auto& [board, r] : h.newest) newest.push_back(r);
  EXPECT_EQ(table_of(newest), full) << "each board's newest record alone says all";
  // 600 blanks is a table with no places. Without this check the comparisons would also pass if no
  // row ever reached the table.
  EXPECT_NE(full, std::string(600, ' '));

  for (int trial = 0; trial < 200; ++trial) {
    // A random subset that keeps each board's newest record, with
    // duplicates, in a random order.
    std::vector<Record> fed = newest;
    for (const Record& r : h.all)
      if (random() % 2) fed.push_back(r);
    size_t extra = random() % 10;
    // The list already holds the three newest records, so the modulo never divides by zero. A copy
    // may itself be drawn again, which gives triplicates and more.
    for (size_t i = 0; i < extra; ++i) fed.push_back(fed[random() % fed.size()]);
    std::shuffle(fed.begin(), fed.end(), random);
    ASSERT_EQ(table_of(fed), full) << "trial " << trial;

    // Any subset at all: its order and duplicates never matter.
    std::vector<Record> some;
    // This subset may lack a board's newest record or be empty, so its table can differ from the
    // full one. It is therefore compared with its own table in history order.
    for (const Record& r : h.all)
      if (random() % 3 == 0) some.push_back(r);
    std::vector<Record> twice = some;
    twice.insert(twice.end(), some.begin(), some.end());
    std::shuffle(twice.begin(), twice.end(), random);
    ASSERT_EQ(table_of(twice), table_of(some)) << "trial " << trial;
  }
}

TEST(LeagueMergeTest, TheHigherEpochWinsWholeAndAnOldRecordChangesNothing) {
  BoardState b;
  // The merge tests from here call merge_record directly on unsigned records; signatures and trust
  // are settled before the merge.
  Record first = record("21:3/110", 1, 5, {{50, "2026-12-01", "OLD STAR"}, {10, "2026-12-01", "JOHN"}});
  EXPECT_EQ(merge_record(b, first), Outcome::Taken);
  EXPECT_EQ(merge_record(b, first), Outcome::Duplicate);
  Record earlier = record("21:3/110", 1, 3, {{8, "2026-11-01", "JOHN"}});
  // Same epoch but seq 3 after 5: the record is dropped whole, so JOHN keeps 10 and the seq does
  // not go back.
  EXPECT_EQ(merge_record(b, earlier), Outcome::Stale);
  EXPECT_EQ(b.rows.at("JOHN"), (Row{10, "2026-12-01"}));
  EXPECT_EQ(b.seq, 5);

  Record season = record("21:3/110", 2, 1, {{3, "2026-12-20", "JOHN"}}, "New Title");
  // The epoch is compared before the seq: epoch 2 with seq 1 beats epoch 1 with seq 5, and JOHN's
  // 3 replaces his 10 although it is lower.
  EXPECT_EQ(merge_record(b, season), Outcome::Taken);
  EXPECT_EQ(b.rows.size(), 1u) << "the old epoch's rows are gone";
  EXPECT_EQ(b.rows.at("JOHN").score, 3);
  EXPECT_EQ(b.title, "New Title");
  EXPECT_EQ(merge_record(b, first), Outcome::OlderEpoch);
  EXPECT_EQ(b.rows.size(), 1u);
}

TEST(LeagueMergeTest, TiesGoToTheEarlierDateAndNamesCarryTheirBoard) {
  NetState s;
  merge_record(s.boards["21:3/110"], record("21:3/110", 1, 1, {{20, "2026-12-05", "JOHN DOE"}}, "Sunset Strip"));
  merge_record(s.boards["21:3/120"], record("21:3/120", 1, 1, {{20, "2026-12-02", "JOHN DOE"}}, "Bay"));
  // The long name skips the parser, which stops at 49 bytes, to show how the table itself cuts
  // names.
  merge_record(s.boards["21:3/120"], record("21:3/120", 1, 2, {{20, "2026-12-09", "JOHN DOE"},
                                                              {1000, "2026-12-09", std::string(60, 'L')}}, "Bay"));
  std::vector<TableRow> rows = league_table(s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].board, "21:3/120") << "20 points reached earlier come first";
  EXPECT_EQ(rows[1].date, "2026-12-02") << "a later equal score keeps the earlier date";
  std::string scr = league_scr_bytes(rows);
  ASSERT_EQ(scr.size(), 600u);
  // A place is 60 bytes: 49 for the name, 7 for the bracketed score, 4 blanks. The name is cut to
  // 48 so that the 49th byte stays blank.
  EXPECT_EQ(scr.substr(0, 60), std::string(48, 'L') + " [ 1000]    ") << "a blank before the score, always";
  EXPECT_EQ(scr.substr(60, 60), "JOHN DOE @ Bay" + std::string(35, ' ') + "[  20 ]    ");
  EXPECT_EQ(scr.substr(120, 60), "JOHN DOE @ Sunset Strip" + std::string(26, ' ') + "[  20 ]    ");
  EXPECT_EQ(scr.substr(180), std::string(420, ' '));
}

TEST(LeagueMergeTest, TheFirstKeyIsPinnedAndAnotherIsRefused) {
  KeyPair mine = key_from_seed(1), other = key_from_seed(2);
  NetState s;
  Record r = travelled(record("21:3/110", 1, 1, {{5, "2026-12-01", "A"}}), mine);
  TrustCheck t = check_trust(s, r, "SHOWBIZ", false);
  EXPECT_TRUE(t.ok && t.pinned_now);
  EXPECT_TRUE(check_trust(s, r, "SHOWBIZ", false).ok);
  // This record is correctly signed with its own key, so it parses. Only the comparison with the
  // pinned key can refuse it.
  Record forged = travelled(record("21:3/110", 1, 2, {{99, "2026-12-01", "A"}}), other);
  t = check_trust(s, forged, "SHOWBIZ", false);
  EXPECT_FALSE(t.ok);
  EXPECT_NE(t.reason.find("another key than the one pinned"), std::string::npos) << t.reason;
  EXPECT_FALSE(check_trust(s, r, "OTHERLEAGUE", false).ok);
}

TEST(LeagueMergeTest, WithACoordinatorTheRosterDecidesAndBansShutBoardsOut) {
  KeyPair a = key_from_seed(1), b = key_from_seed(2);
  NetState s;
  Record from_a = travelled(record("21:3/110", 1, 1, {{5, "2026-12-01", "A"}}), a);
  EXPECT_NE(check_trust(s, from_a, "SHOWBIZ", true).reason.find("no roster has arrived"), std::string::npos);
  s.roster.seq = 1;
  s.roster.members["21:3/110"] = a.public_key;
  EXPECT_TRUE(check_trust(s, from_a, "SHOWBIZ", true).ok);
  // The signature is valid here too, but the roster lists the first key for this address.
  Record a_by_b = travelled(record("21:3/110", 1, 2, {{9, "2026-12-01", "A"}}), b);
  EXPECT_NE(check_trust(s, a_by_b, "SHOWBIZ", true).reason.find("roster's"), std::string::npos);
  merge_record(s.boards["21:3/110"], from_a);
  EXPECT_EQ(league_table(s).size(), 1u);
  // The merged rows are not removed by a ban; league_table leaves them out when it builds the
  // table.
  s.bans.insert("21:3/110");
  EXPECT_FALSE(check_trust(s, from_a, "SHOWBIZ", true).ok);
  EXPECT_TRUE(league_table(s).empty()) << "a banned board's rows leave the table";
}

}  // namespace
