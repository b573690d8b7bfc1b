// The league's merge: what every board keeps of the records it has taken,
// and the network top ten made of it.
//
// For each board the higher epoch wins whole; within an epoch each (board,
// player) keeps the higher score, on a tie the earlier date; the board's
// title and seq come from its newest snapshot. Each of these is a maximum,
// so taking records in any order, with duplicates and gaps, leaves the same
// state: every board that has seen the same records writes byte-identical
// tables.
//
// Trust is decided before a record reaches the merge (check_trust): the
// first key seen for an address is pinned, or with a coordinator's key set,
// the coordinator's roster says which key speaks for which address and its
// ban list (which only grows) shuts boards out.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dalvset/league_record.h"

namespace league {

struct Row {
  int score = 0;
  std::string date;
  bool operator==(const Row&) const = default;
};

// Higher score first; on equal scores the earlier date.
bool better(const Row& a, const Row& b);

struct BoardState {
  std::string public_key;  // the pinned key (raw); empty: none yet
  std::string trust;       // how it was pinned: "first-use", "by-hand", "roster", "own"
  long epoch = 0;          // 0: no record taken yet
  long seq = 0;
  std::string title;
  std::string issued;     // of the newest snapshot
  std::string signature;  // of the newest snapshot, to know a duplicate
  std::map<std::string, Row> rows;  // by player name
  // For the sysop (status), outside the merge:
  std::string heard;  // when a record from it was last taken, UTC
  long refusals = 0;
};

struct Roster {
  long seq = 0;  // 0: none
  std::map<std::string, std::string> members;  // address -> raw key
};

struct NetState {
  std::map<std::string, BoardState> boards;  // by address
  Roster roster;
  std::set<std::string> bans;  // addresses; only grows
  // The inbox's items read before (a digest of where and what): the file
  // area keeps its files, and one read again unchanged is no news to log.
  std::set<std::string> items_read;
};

enum class Outcome {
  Taken,        // something changed
  Duplicate,    // the very record taken before
  Stale,        // an older record of the current epoch: nothing new in it
  NothingNew,   // a record with nothing the board did not have
  OlderEpoch,   // from an epoch the board has left
};
const char* outcome_text(Outcome o);

// Merges a record whose signature and trust have been checked.
Outcome merge_record(BoardState& board, const Record& r);

// Whether this record may speak for its board; the reason when not. Pins a
// first key (trust on first use) unless a coordinator's key is set.
struct TrustCheck {
  bool ok = false;
  std::string reason;
  bool pinned_now = false;
};
TrustCheck check_trust(NetState& state, const Record& r, const std::string& league_name, bool coordinated);

// One line of the network table.
struct TableRow {
  int score = 0;
  std::string date;
  std::string board;
  std::string name;
  std::string title;
};
// Every board's rows (banned boards left out), best first: score (high
// first), date, board, name; the first `places` of them.
std::vector<TableRow> league_table(const NetState& state, size_t places = 10);

// LEAGUE.SCR: the door's ten 60-byte records, "NAME @ Title" in the name
// field (cut at 49 bytes), the score field as the door writes it.
std::string league_scr_bytes(const std::vector<TableRow>& rows);

}  // namespace league
