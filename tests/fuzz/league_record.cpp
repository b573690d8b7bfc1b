// The league's records and rosters as they arrive from the network: any
// text, with records inside it, whole, cut short, changed or forged. Each
// candidate found is read with every check; one that passes must be within
// every limit, must be written back by the exporter as the very lines that
// were signed, and must merge the same way once and again.
#include <string>

#include "dalvset/league_merge.h"
#include "dalvset/league_record.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using namespace league;

void check_record(const Record& r) {
  FUZZ_CHECK(is_league_name(r.league) && is_address(r.board) && is_timestamp(r.issued), "the head's patterns");
  FUZZ_CHECK(!r.title.empty() && r.title.size() <= kMostTitleBytes, "the title's limit");
  FUZZ_CHECK(r.epoch >= 1 && r.epoch <= kMostCounter && r.seq >= 1 && r.seq <= kMostCounter, "the counters");
  FUZZ_CHECK(r.scores.size() <= kMostScoreLines, "at most 500 score lines");
  for (const ScoreLine& s : r.scores) {
    FUZZ_CHECK(s.score >= 1 && s.score <= kMostScore, "a score from 1 to 99999");
    FUZZ_CHECK(!s.name.empty() && s.name.size() <= kMostNameBytes, "a name of 1 to 49 bytes");
    FUZZ_CHECK(is_date(s.date), "a real date");
    FUZZ_CHECK(fits_on_a_line(s), "the line of a score that was read fits");
  }
  FUZZ_CHECK(signature_holds(signed_part(r), r.signature, r.public_key), "the signature over the lines as written");

  NetState state;
  TrustCheck t = check_trust(state, r, r.league, false);
  FUZZ_CHECK(t.ok && t.pinned_now, "a first record pins its key");
  Outcome first = merge_record(state.boards[r.board], r);
  FUZZ_CHECK(first == Outcome::Taken || first == Outcome::NothingNew, "a first record is taken");
  std::string table = league_scr_bytes(league_table(state));
  FUZZ_CHECK(merge_record(state.boards[r.board], r) == Outcome::Duplicate, "the same record again is a duplicate");
  FUZZ_CHECK(league_scr_bytes(league_table(state)) == table, "a duplicate changes nothing");
  FUZZ_CHECK(table.size() == 600, "ten places of 60 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  std::vector<std::string> found = find_records(text);
  FUZZ_CHECK(found.size() <= kMostCandidates, "a bounded number of candidates");
  // A tosser may turn every line end into another kind: the same records.
  FUZZ_CHECK(find_records(fuzz::with_other_line_ends(text)) == found, "line ends do not matter");
  for (const std::string& candidate : found) {
    if (is_roster_text(candidate)) {
      // No key can have signed it: whatever it holds, it is refused.
      ParsedRoster p = parse_roster(candidate, std::string(32, '\0'));
      FUZZ_CHECK(!p.ok && !p.reason.empty(), "a roster under no key is refused with a reason");
      continue;
    }
    Parsed p = parse_record(candidate);
    if (p.ok)
      check_record(p.record);
    else
      FUZZ_CHECK(!p.reason.empty(), "a refusal says why");
  }
  return 0;
}
