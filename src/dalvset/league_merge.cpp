/*
 * Folds records into the state kept for each board and makes the network table from it. A record
 * passes check_trust first, which also pins its key, because merge_record itself looks at neither
 * key nor league. merge_record settles the epoch, then merges the player rows, then the snapshot
 * fields, and reports what that changed. league_table gathers the rows of all boards not banned
 * and league_scr_bytes lays the best ten out as fixed-width records.
 */
#include "dalvset/league_merge.h"

#include <algorithm>
#include <tuple>

namespace league {

namespace {

constexpr int kPlaces = 10;
constexpr size_t kRecord = 60;
constexpr size_t kNameWidth = 49;

// The newest snapshot of an epoch: the higher seq; two different records
// with the same seq (a board that lost its ledger) are ordered by their
// text, so every board picks the same one.
bool newer_snapshot(const Record& r, const BoardState& b) {
  return std::tie(r.seq, r.issued, r.title, r.signature) > std::tie(b.seq, b.issued, b.title, b.signature);
}

// Rows are only added or improved here, so a player absent from the record keeps the old row.
// emplace leaves an existing row as it is and returns it for the comparison. changed is set but
// never cleared.
void take_rows(BoardState& b, const Record& r, bool& changed) {
  for (const ScoreLine& s : r.scores) {
    Row row{s.score, s.date};
    auto [it, fresh] = b.rows.emplace(s.name, row);
    if (fresh) {
      changed = true;
    } else if (better(row, it->second)) {
      it->second = row;
      changed = true;
    }
  }
}

void take_snapshot(BoardState& b, const Record& r) {
  b.seq = r.seq;
  b.title = r.title;
  b.issued = r.issued;
  b.signature = r.signature;
}

// The door's score field, as the top ten writes it: "[   5 ]" to "[ 999 ]",
// and from 1000 on the blanks' columns: "[ 1000]", "[99999]".
std::string score_field(int score) {
  std::string digits = std::to_string(std::clamp(score, 0, kMostScore));
  // Both forms are seven characters wide: 42 gives "[  42 ]" and 1000 gives "[ 1000]". kMostScore
  // must not exceed five digits, or 5 - digits.size() would wrap to a huge count.
  if (digits.size() <= 3) return "[ " + std::string(3 - digits.size(), ' ') + digits + " ]";
  return "[" + std::string(5 - digits.size(), ' ') + digits + "]";
}

}  // namespace

bool better(const Row& a, const Row& b) {
  if (a.score != b.score) return a.score > b.score;
  // Dates compare as text, so they must be written in a form that sorts by time. With score and
  // date both equal neither row is better, and the one already held stays.
  return a.date < b.date;
}

const char* outcome_text(Outcome o) {
  switch (o) {
    case Outcome::Taken: return "taken";
    case Outcome::Duplicate: return "a duplicate of a record taken before";
    case Outcome::Stale: return "a replay of an older record: nothing new in it";
    case Outcome::NothingNew: return "nothing new in it";
    case Outcome::OlderEpoch: return "from an older epoch than the board's current one";
  }
  return "";
}

Outcome merge_record(BoardState& b, const Record& r) {
  if (r.epoch < b.epoch) return Outcome::OlderEpoch;
  // A newer epoch empties the board before anything is merged, so no row of the old epoch
  // survives. With seq 0 and empty texts, the record is then measured against a blank snapshot.
  if (r.epoch > b.epoch) {
    b.epoch = r.epoch;
    b.rows.clear();
    b.seq = 0;
    b.issued.clear();
    b.title.clear();
    b.signature.clear();
  }
  if (r.seq == b.seq && r.signature == b.signature) return Outcome::Duplicate;
  bool changed = false;
  take_rows(b, r, changed);
  if (newer_snapshot(r, b)) {
    // Both tests must come before take_snapshot overwrites b.seq and b.title. A record that wins
    // on the same seq by its issue time or signature alone still replaces the snapshot, but counts
    // as NothingNew.
    bool was_newest = b.seq == 0 || r.seq > b.seq;
    bool title_changed = r.title != b.title;
    take_snapshot(b, r);
    if (was_newest || title_changed) changed = true;
    return changed ? Outcome::Taken : Outcome::NothingNew;
  }
  if (changed) return Outcome::Taken;
  return r.seq < b.seq ? Outcome::Stale : Outcome::NothingNew;
}

TrustCheck check_trust(NetState& state, const Record& r, const std::string& league_name, bool coordinated) {
  TrustCheck t;
  if (r.league != league_name) {
    t.reason = "it is for the league " + r.league + ", not " + league_name;
    return t;
  }
  if (state.bans.count(r.board)) {
    t.reason = r.board + " is banned by the coordinator";
    return t;
  }
  // Creates the entry of a board not met before. The league and ban checks come first, so a record
  // they refuse adds none.
  BoardState& b = state.boards[r.board];
  if (coordinated) {
    auto member = state.roster.members.find(r.board);
    if (member == state.roster.members.end()) {
      t.reason = r.board + " is not on the coordinator's roster" +
                 std::string(state.roster.seq == 0 ? " (no roster has arrived yet)" : "");
      return t;
    }
    if (member->second != r.public_key) {
      t.reason = "signed under another key than the roster's for " + r.board;
      return t;
    }
    b.public_key = r.public_key;
    // The board's own entry keeps its mark even when the roster confirms its key.
    if (b.trust != "own") b.trust = "roster";
    t.ok = true;
    return t;
  }
  if (b.public_key.empty()) {
    b.public_key = r.public_key;
    b.trust = "first-use";
    t.pinned_now = true;
  } else if (b.public_key != r.public_key) {
    t.reason = "signed under another key than the one pinned for " + r.board +
               " (dalvset league trust " + r.board + " KEY accepts a new key)";
    return t;
  }
  t.ok = true;
  return t;
}

std::vector<TableRow> league_table(const NetState& state, size_t places) {
  std::vector<TableRow> all;
  for (const auto& [address, b] : state.boards) {
    if (state.bans.count(address)) continue;
    for (const auto& [name, row] : b.rows) all.push_back({row.score, row.date, address, name, b.title});
  }
  auto order = [](const TableRow& a, const TableRow& b) {
    if (a.score != b.score) return a.score > b.score;
    return std::tie(a.date, a.board, a.name) < std::tie(b.date, b.board, b.name);
  };
  size_t keep = std::min(places, all.size());
  // partial_sort does not keep the order of equal elements, but there are none: address and player
  // name together are unique, so the order is the same on each board.
  std::partial_sort(all.begin(), all.begin() + static_cast<long>(keep), all.end(), order);
  all.resize(keep);
  return all;
}

std::string league_scr_bytes(const std::vector<TableRow>& rows) {
  std::string bytes;
  for (size_t n = 0; n < kPlaces; ++n) {
    if (n >= rows.size()) {
      bytes += std::string(kRecord, ' ');
      continue;
    }
    // Cut a column short of the field, so that a long name and board title
    // never run into the score.
    std::string name = (rows[n].name + " @ " + rows[n].title).substr(0, kNameWidth - 1);
    name.resize(kNameWidth, ' ');
    // The record adds up to 60 bytes: 49 of name, 7 of score field and 4 blanks.
    bytes += name + score_field(rows[n].score) + "    ";
  }
  return bytes;
}

}  // namespace league
