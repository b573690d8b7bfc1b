// The league's files below the door directory's TROVELL directory, and the
// text each is kept in:
//   LEAGUE.KEY  the board's Ed25519 key pair, mode 0600
//   LEAGUE.OWN  the ledger: this board's players' bests, folded in from
//               TROVELL.SCR, which never go down; epoch, seq, what was sent
//   LEAGUE.NET  what was taken from the network: each board's pinned key,
//               epoch, seq, title and rows; the coordinator's roster and bans
//   LEAGUE.SCR  the network top ten in the door's ten-record layout
//   LEAGUE.LOG  one line for each record taken or refused, with the reason
// Every one is written whole beside the old one and renamed over it, but
// the log, which is appended to (and locked while a command runs).
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "dalvset/league_merge.h"

namespace league {

constexpr const char* kKeyFile = "LEAGUE.KEY";
constexpr const char* kLedgerFile = "LEAGUE.OWN";
constexpr const char* kStateFile = "LEAGUE.NET";
constexpr const char* kTableFile = "LEAGUE.SCR";
constexpr const char* kLogFile = "LEAGUE.LOG";

// door_dir ends with '/'.
std::string league_path(const std::string& door_dir, const char* name);

// LEAGUE.KEY: "public <base64>" and "secret <base64>" lines.
std::string key_file_text(const KeyPair& k);
bool parse_key_file(std::string_view text, KeyPair& k);

struct Ledger {
  long epoch = 1;
  long seq = 0;
  std::string sent_at;      // when the last record went out; empty: never
  std::string sent_digest;  // what it held, to know whether anything changed
  std::map<std::string, Row> best;   // by player name
  std::map<std::string, int> seen;   // TROVELL.SCR's places as last folded in
  std::set<std::string> excluded;    // never sent
};
std::string ledger_text(const Ledger& l);
bool parse_ledger(std::string_view text, Ledger& l, std::string& why);

// Folds the score file's places into the ledger: a place whose score is new
// since the last fold raises the player's best (never lowers it), dated
// today. The door's first entry (MR. TROVELL with 1 point) is nobody's and
// left out. True when a best changed.
bool fold_score_file(Ledger& l, std::string_view scr_bytes, const std::string& today);

std::string state_text(const NetState& s);
bool parse_state(std::string_view text, NetState& s, std::string& why);

// The time now in UTC as YYYY-MM-DDTHH:MM:SSZ.
std::string utc_now();
// Whether at least seven days lie between two such times.
bool week_between(const std::string& earlier, const std::string& later);

}  // namespace league
