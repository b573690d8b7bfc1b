// The league's ledger and state files: the score file folded in (a best
// never goes down), and each file read back as it was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dalvset/league_store.h"

namespace {

using namespace league;

// Builds one 60-byte place: 49 bytes of name, 7 of score, 4 blanks. Up to three digits are
// right-aligned, so 5 gives "[   5 ]", and 1000 takes the closing blank as "[ 1000]". Scores must
// stay within four digits to keep the width.
std::string place(const std::string& name, int score) {
  std::string digits = std::to_string(score), r = name;
  r.resize(49, ' ');
  return r + (digits.size() <= 3 ? "[ " + std::string(3 - digits.size(), ' ') + digits + " ]" : "[ " + digits + "]") +
         "    ";
}

std::string table(const std::vector<std::pair<std::string, int>>& places) {
  std::string bytes;
  for (const auto& [name, score] : places) bytes += place(name, score);
  // Blanks fill the file up to its ten places of 60 bytes.
  bytes.resize(600, ' ');
  return bytes;
}

TEST(LeagueStoreTest, TheLedgerFoldsInTheScoreFileAndABestNeverGoesDown) {
  Ledger l;
  // The result tells whether a best changed.
  EXPECT_TRUE(fold_score_file(l, table({{"MR. TROVELL", 1}, {"JOHN DOE", 5}}), "2026-12-01"));
  EXPECT_EQ(l.best.count("MR. TROVELL"), 0u) << "the door's first entry is nobody's";
  EXPECT_EQ(l.best.at("JOHN DOE"), (Row{5, "2026-12-01"}));
  EXPECT_FALSE(fold_score_file(l, table({{"JOHN DOE", 5}}), "2026-12-02")) << "nothing new: the date stays";
  EXPECT_FALSE(fold_score_file(l, table({{"JOHN DOE", 3}}), "2026-12-03")) << "a lower score never lowers a best";
  EXPECT_EQ(l.best.at("JOHN DOE"), (Row{5, "2026-12-01"}));
  // The control byte is part of the name and is kept as it stands.
  EXPECT_TRUE(fold_score_file(l, table({{"JOHN DOE", 9}, {"A\x01", 2}}), "2026-12-04"));
  EXPECT_EQ(l.best.at("JOHN DOE"), (Row{9, "2026-12-04"}));
  EXPECT_EQ(l.best.at("A\x01").score, 2);

  // A new season: the places standing unchanged since come back only when beaten.
  l.best.clear();
  EXPECT_FALSE(fold_score_file(l, table({{"JOHN DOE", 9}, {"A\x01", 2}}), "2026-12-05"));
  EXPECT_TRUE(l.best.empty());
  // JOHN DOE's 10 beats the 9 seen earlier and enters the new season; the unchanged 2 stays out,
  // which leaves one row.
  EXPECT_TRUE(fold_score_file(l, table({{"JOHN DOE", 10}, {"A\x01", 2}}), "2026-12-06"));
  EXPECT_EQ(l.best.size(), 1u);
  // A short file, or one with no places, reads as empty places.
  EXPECT_FALSE(fold_score_file(l, "", "2026-12-07"));
}

TEST(LeagueStoreTest, EachFileReadsBackAsItWasWritten) {
  Ledger l;
  l.epoch = 3;
  l.seq = 17;
  l.sent_at = "2026-12-22T10:15:00Z";
  l.sent_digest = "0123456789abcdef0123456789abcdef";
  // The leading blank, percent sign and high byte would not survive a plain text line, so this
  // name tests the escaping in the ledger.
  l.best = {{"JOHN DOE", {42, "2026-12-21"}}, {" LEAD%\x82", {7, "2026-12-01"}}};
  l.seen = {{"JOHN DOE", 42}};
  l.excluded = {"SHY ONE"};
  Ledger back;
  std::string why;
  ASSERT_TRUE(parse_ledger(ledger_text(l), back, why)) << why;
  EXPECT_EQ(ledger_text(back), ledger_text(l));
  // A row lost in writing would be missing from both texts above, so the bests are also compared
  // directly.
  EXPECT_EQ(back.best, l.best);
  EXPECT_FALSE(parse_ledger("TROVELL-LEAGUE-OWN 1\nbest x\n", back, why));
  EXPECT_FALSE(parse_ledger("something else\n", back, why));

  NetState s;
  s.roster.seq = 2;
  // Keys and signatures have the Ed25519 lengths, 32 and 64 bytes.
  s.roster.members["21:3/110"] = std::string(32, 'k');
  s.bans = {"21:3/666"};
  BoardState& b = s.boards["21:3/110"];
  b.public_key = std::string(32, 'k');
  b.trust = "first-use";
  b.epoch = 2;
  b.seq = 9;
  b.title = "Sunset Strip";
  b.issued = "2026-12-22T10:15:00Z";
  b.signature = std::string(64, 's');
  b.rows = {{"JOHN DOE", {42, "2026-12-21"}}};
  b.refusals = 3;
  NetState s_back;
  ASSERT_TRUE(parse_state(state_text(s), s_back, why)) << why;
  EXPECT_EQ(state_text(s_back), state_text(s));
  // The header is right, but the board's name is no address, and that one line refuses the file.
  EXPECT_FALSE(parse_state("TROVELL-LEAGUE-NET 1\nboard nowhere\n", s_back, why));
}

TEST(LeagueStoreTest, AWeekIsSevenDaysToTheSecond) {
  // One second short of seven days is not yet a week; the exact second is.
  EXPECT_FALSE(week_between("2026-12-22T10:15:00Z", "2026-12-29T10:14:59Z"));
  EXPECT_TRUE(week_between("2026-12-22T10:15:00Z", "2026-12-29T10:15:00Z"));
  EXPECT_TRUE(week_between("2026-12-28T00:00:00Z", "2027-01-04T00:00:00Z")) << "across the year";
  EXPECT_TRUE(is_timestamp(utc_now()));
  KeyPair k = make_key_pair(), back;
  ASSERT_TRUE(parse_key_file(key_file_text(k), back));
  EXPECT_EQ(back.secret_key, k.secret_key);
}

}  // namespace
