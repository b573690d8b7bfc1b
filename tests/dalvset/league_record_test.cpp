// The league's record: its exact text, the escaping of names, the hard
// limits and the signature, each fault refusing the record whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dalvset/league_record.h"
#include "support/seeded_key.h"

namespace {

using namespace league;

using testing_support::key_from_seed;

Record sample(const KeyPair& k) {
  Record r;
  r.league = "SHOWBIZ";
  r.board = "21:3/110";
  r.title = "Sunset Strip";
  r.epoch = 1;
  r.seq = 42;
  r.issued = "2026-12-22T10:15:00Z";
  r.public_key = k.public_key;
  // The literal is split after \x82 because a hex escape takes as many hex digits as follow, and
  // the e of the name would be read as one.
  r.scores = {{42, "2026-12-21", "JOHN DOE"}, {12, "2026-12-01", "Ren\x82" "e"}};
  return r;
}

// Edits the finished text without signing it again, so the signature no longer fits the result.
// Only the first match changes, and a missing one fails the test instead of quietly leaving the
// text good.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(LeagueRecordTest, TheTextIsPlainLinesSignedOverTheLinesUpToEnd) {
  KeyPair k = key_from_seed(7);
  std::string text = record_text(sample(k), k.secret_key);
  // The signed body stops right after the end count, without its line feed. The count is that of
  // the score lines, here 2.
  std::string body =
      "TROVELL-LEAGUE 1\nleague SHOWBIZ\nboard 21:3/110\ntitle Sunset Strip\nepoch 1\nseq 42\n"
      "issued 2026-12-22T10:15:00Z\nkey ed25519 " + base64_of(k.public_key) +
      "\nscore 42 2026-12-21 JOHN DOE\nscore 12 2026-12-01 Ren%82e\nend 2";
  ASSERT_EQ(text.substr(0, body.size()), body);
  // Ed25519 signatures are deterministic, so signing the body again must give the same bytes. The
  // 64 bytes need at least 86 base64 characters, too long for one line of 79 columns, hence the
  // split after 64.
  std::string sig = base64_of(sign_text(body, k.secret_key));
  EXPECT_EQ(text.substr(body.size()), "\nsig ed25519 " + sig.substr(0, 64) + "\nsig " + sig.substr(64) + "\n");
  // Each pass starts just after the last line feed, and the one that closes the text ends the
  // loop. The width is counted without the line feed.
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    EXPECT_LE(end - at, 79u) << text.substr(at, end - at);
  }
  Parsed p = parse_record(text);
  ASSERT_TRUE(p.ok) << p.reason;
  EXPECT_EQ(p.record.scores, sample(k).scores);
  EXPECT_EQ(p.record.title, "Sunset Strip");
  EXPECT_EQ(p.record.seq, 42);
  // CR LF line ends and blanks after a line, as a tosser may leave them, change nothing.
  std::string crlf;
  // The blanks and CR also land inside the signed lines, so the parser has to strip them before it
  // checks the signature.
  for (char c : text) crlf += c == '\n' ? std::string("  \r\n") : std::string(1, c);
  EXPECT_TRUE(parse_record(crlf).ok) << parse_record(crlf).reason;
}

TEST(LeagueRecordTest, NamesAreEscapedWhereALineWouldLoseOrMisreadThem) {
  struct Case {
    std::string raw, escaped;
  };
  // The percent sign is escaped because it starts an escape. Blanks are escaped only at the two
  // ends, where stripping would lose them, and inner ones stay. The NUL case gives its length,
  // since the string would otherwise end at the NUL.
  const Case cases[] = {
      {"JOHN DOE", "JOHN DOE"},
      {"Ren\x82" "e", "Ren%82e"},
      {"100%", "100%25"},
      {" LEADING", "%20LEADING"},
      {"TRAIL ", "TRAIL%20"},
      {"A\x01" "B\x7f", "A%01B%7F"},
      {"TWO  BLANKS", "TWO  BLANKS"},
      {std::string("NUL\0IN", 6), "NUL%00IN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_text(c.raw), c.escaped);
    std::string back;
    EXPECT_TRUE(unescape_text(c.escaped, back)) << c.escaped;
    EXPECT_EQ(back, c.raw) << c.escaped;
  }
  // One text for one name: nothing escaped that needs none, upper-case hex.
  for (const char* wrong : {"%41", "Ren%e9", "%8", "%zz", "A%", "ab\x82", " lead"}) {
    std::string back;
    // Refused in turn: an escape for a plain A, lower-case hex, a cut escape, digits that are not
    // hex, a lone percent sign, a raw high byte and a raw leading blank. With a single spelling
    // per name, two texts cannot stand for the same player.
    EXPECT_FALSE(unescape_text(wrong, back)) << wrong;
  }
}

TEST(LeagueRecordTest, AnyFaultRefusesTheRecordWholeWithItsReason) {
  KeyPair k = key_from_seed(7);
  Record r = sample(k);
  std::string good = record_text(r, k.secret_key);
  // Changes the scores and signs again, so the signature holds and the refusal must come from the
  // score lines themselves.
  auto with_scores = [&](std::vector<ScoreLine> scores) {
    Record m = r;
    m.scores = std::move(scores);
    return record_text(m, k.secret_key);
  };
  std::vector<ScoreLine> many;
  // One line over the limit of 500. The names differ, so the rule against the same name twice
  // cannot be what refuses it.
  for (int i = 0; i < 501; ++i) many.push_back({1, "2026-12-01", "P" + std::to_string(i)});
  // The padding alone fills 32 KiB, so any text before it goes over the limit.
  std::string padding(32 * 1024, 'x');
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  // Many of these edits break the signature as well, yet expect a more exact reason, so those
  // checks must come before the signature check. A score of 99 is in range and leaves only the
  // signature to fail, while 100000 is refused for its value. The long title makes 6 + 74 = 80
  // columns, one too many.
  const Case cases[] = {
      {"a score raised after signing", replaced(good, "score 42 ", "score 99 "), "signature does not match"},
      {"a title changed after signing", replaced(good, "Sunset Strip", "Sunset Strap"), "signature does not match"},
      {"another key put in", replaced(good, base64_of(k.public_key), base64_of(key_from_seed(9).public_key)),
       "signature does not match"},
      {"an unknown version", replaced(good, "TROVELL-LEAGUE 1", "TROVELL-LEAGUE 2"), "unknown version 2"},
      {"501 score lines", with_scores(many), "more than 500 score lines"},
      {"a score over 99999", replaced(good, "score 42 ", "score 100000 "), "a score is not a number"},
      {"a score of 0", replaced(good, "score 42 ", "score 0 "), "a score is not a number"},
      {"a day that is not", replaced(good, "2026-12-21", "2026-02-30"), "date"},
      {"a name of 50 bytes", with_scores({{5, "2026-12-01", std::string(50, 'N')}}), "1 to 49 bytes"},
      {"a name escaped two ways", replaced(good, "JOHN DOE", "JOHN%20DOE"), "1 to 49 bytes"},
      {"a line over 79 columns", replaced(good, "title Sunset Strip", "title " + std::string(74, 'T')),
       "longer than 79 columns"},
      {"a byte above 7Fh", replaced(good, "JOHN DOE", "JOHN\x82" "DOE"), "printable 7-bit"},
      {"an end count that does not match", replaced(good, "end 2", "end 3"), "end count"},
      {"the same name twice", with_scores({{5, "2026-12-01", "A"}, {4, "2026-12-01", "A"}}), "two score lines"},
      {"an address that is none", replaced(good, "board 21:3/110", "board 21:3"), "FTN address"},
      {"a seq of 0", replaced(good, "seq 42", "seq 0"), "seq"},
      {"a second sig line missing", good.substr(0, good.rfind("sig ")), "sig lines"},
      {"text after the sig lines", good + "more\n", "text follows"},
      {"over 32 KiB", good + padding, "longer than 32 KiB"},
  };
  for (const Case& c : cases) {
    Parsed p = parse_record(c.text);
    EXPECT_FALSE(p.ok) << c.what;
    // The expected text is only a part of the reason, so the wording around it may change.
    EXPECT_NE(p.reason.find(c.reason), std::string::npos) << c.what << ": " << p.reason;
  }
}

TEST(LeagueRecordTest, RecordsAreFoundInsideTheMessagesAndFilesAroundThem) {
  KeyPair k = key_from_seed(7);
  std::string one = record_text(sample(k), k.secret_key);
  Record second = sample(k);
  second.seq = 43;
  std::string two = record_text(second, k.secret_key);
  auto crlf = [](const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  // An echomail message as a tosser leaves it: kludges, the record, tear
  // and origin lines, SEEN-BY and PATH; CR line ends inside.
  std::string message = "AREA:TRV_LEAGUE\r\x01MSGID: 21:3/110 0badcafe\r\x01PID: test\r" + one + "\r\n--- \r\n" +
                        " * Origin: Sunset Strip (21:3/110)\rSEEN-BY: 3/100 110 120\r\x01PATH: 3/110 3/100\r";
  std::vector<std::string> found = find_records(message);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(parse_record(found[0]).ok) << parse_record(found[0]).reason;

  // Two records in one file, with different line ends and junk between, come back separately and
  // in their order.
  found = find_records("junk before\n" + crlf(one) + "between\r\n" + two);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(parse_record(found[0]).record.seq, 42);
  EXPECT_EQ(parse_record(found[1]).record.seq, 43);

  // Cut short by a damaged transfer: still found, so that it is refused with its reason.
  found = find_records(one.substr(0, one.size() / 2));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(parse_record(found[0]).ok);
  // A score line without the header before it does not start a record.
  EXPECT_TRUE(find_records("no record here\nscore 1 2026-01-01 X\n").empty());
}

TEST(LeagueRecordTest, TheRosterIsSignedByTheCoordinatorAlone) {
  KeyPair coordinator = key_from_seed(1), board = key_from_seed(2);
  RosterRecord r;
  r.league = "SHOWBIZ";
  r.seq = 3;
  r.issued = "2026-12-22T10:15:00Z";
  r.members = {{"21:3/110", board.public_key}};
  r.bans = {"21:3/999"};
  std::string text = roster_text(r, coordinator.secret_key);
  EXPECT_TRUE(is_roster_text(text));
  // The caller passes the coordinator's key, unlike parse_record, which takes the key from the
  // record. A roster signed with a board's key is thus refused even if that signature is valid.
  ParsedRoster p = parse_roster(text, coordinator.public_key);
  ASSERT_TRUE(p.ok) << p.reason;
  EXPECT_EQ(p.roster.members, r.members);
  EXPECT_EQ(p.roster.bans, r.bans);
  EXPECT_FALSE(parse_roster(text, board.public_key).ok) << "under another key";
  EXPECT_FALSE(parse_roster(replaced(text, "ban 21:3/999", "ban 21:3/998"), coordinator.public_key).ok);
  // find_records returns rosters as well as records, so a caller needs is_roster_text to tell
  // which parser to use.
  ASSERT_EQ(find_records("before\r\n" + text + " * Origin: x\r\n").size(), 1u);
}

TEST(LeagueRecordTest, FieldPatterns) {
  // The zone starts at 1, net and node may be 0, the point is optional and 32767 is still
  // accepted.
  for (const char* a : {"21:3/110", "1:0/0", "2:5020/1042.7", "32767:32767/32767"}) EXPECT_TRUE(is_address(a)) << a;
  // Leading zeros are refused, which keeps one spelling per address; so are an empty point, a
  // domain and a number as high as 40000.
  for (const char* a : {"21:3", "0:3/110", "21:03/110", "21:3/110.", "21:3/110@fsxnet", "a:b/c", "21:3/40000"})
    EXPECT_FALSE(is_address(a)) << a;
  for (const char* d : {"2024-02-29", "1980-01-01"}) EXPECT_TRUE(is_date(d)) << d;
  // Dates are checked against the calendar: 29 February passes in 2024 but not in 2023. 1980 is
  // the first year taken.
  for (const char* d : {"2023-02-29", "2026-13-01", "2026-1-01", "1979-12-31"}) EXPECT_FALSE(is_date(d)) << d;
  EXPECT_TRUE(is_timestamp("2026-12-22T23:59:59Z"));
  EXPECT_FALSE(is_timestamp("2026-12-22T24:00:00Z"));
  EXPECT_TRUE(is_league_name("SHOWBIZ"));
  EXPECT_FALSE(is_league_name("SHOW BIZ"));
  EXPECT_FALSE(is_league_name("-X"));
}

}  // namespace
