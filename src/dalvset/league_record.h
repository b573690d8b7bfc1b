// The league's record: one board's snapshot of its players' bests, as plain
// 7-bit text lines under 80 columns that any mail reader or file list shows,
// signed with Ed25519 so that no hop on the way can forge or change it.
//
//   TROVELL-LEAGUE 1
//   league SHOWBIZ
//   board 21:3/110
//   title Sunset Strip
//   epoch 1
//   seq 42
//   issued 2026-12-22T10:15:00Z
//   key ed25519 <base64 public key, 44 characters>
//   score 42 2026-12-21 JOHN DOE
//   end 1
//   sig ed25519 <the first 64 characters of the base64 signature>
//   sig <its last 24 characters>
//
// The signature covers the lines from the first to `end`, right-trimmed and
// joined with LF (no LF after `end`). Every field has a fixed pattern and
// the record has hard limits; any fault refuses the record whole, with the
// reason. The coordinator's roster (league_roster.h) is written the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace league {

constexpr size_t kMostRecordBytes = 32 * 1024;
constexpr size_t kMostScoreLines = 500;
constexpr size_t kMostColumns = 79;
constexpr size_t kMostNameBytes = 49;
constexpr size_t kMostTitleBytes = 60;
constexpr int kMostScore = 99999;
constexpr long kMostCounter = 999999999;  // epoch and seq
constexpr const char* kRecordMagic = "TROVELL-LEAGUE";
constexpr int kRecordVersion = 1;

struct ScoreLine {
  int score = 0;
  std::string date;  // YYYY-MM-DD
  std::string name;  // the board's CP437 bytes, right-trimmed
  bool operator==(const ScoreLine&) const = default;
};

struct Record {
  std::string league;
  std::string board;  // zone:net/node[.point]
  std::string title;  // CP437 bytes
  long epoch = 1;
  long seq = 1;
  std::string issued;      // YYYY-MM-DDTHH:MM:SSZ
  std::string public_key;  // 32 raw bytes
  std::vector<ScoreLine> scores;
  std::string signature;  // 64 raw bytes
};

// A name or title on the wire: '%', control bytes, bytes from 7Fh up and a
// blank at either end are written %XX (upper-case hex); everything else
// stands as it is.
std::string escape_text(std::string_view raw);
// The reverse; false for text that is not the canonical escaped form of
// something (a bad escape, a byte that should have been escaped, %41 for A).
bool unescape_text(std::string_view escaped, std::string& raw);

// Standard base64 with padding.
std::string base64_of(std::string_view bytes);
bool from_base64(std::string_view text, size_t length, std::string& bytes);

struct KeyPair {
  std::string public_key;  // 32 bytes
  std::string secret_key;  // 64 bytes (libsodium's form: seed and public key)
};
KeyPair make_key_pair();
std::string sign_text(std::string_view text, const std::string& secret_key);
bool signature_holds(std::string_view text, const std::string& signature, const std::string& public_key);

// The lines the signature covers, joined with LF, for these fields.
std::string signed_part(const Record& r);
// The whole record, signed with secret_key (whose public half must be
// r.public_key), with LF line ends and a final LF. The caller keeps to the
// limits: a score line over 79 columns is the caller's fault (fits_on_a_line).
std::string record_text(Record r, const std::string& secret_key);
// Whether a score line for this name stays within 79 columns.
bool fits_on_a_line(const ScoreLine& s);

// A record read and checked. ok false: reason says why it was refused.
struct Parsed {
  bool ok = false;
  std::string reason;
  Record record;
};
// Checks every line, every limit and the signature (against the key the
// record carries: whether that key may speak for the board is the trust's
// question). Line ends may be LF or CR LF; nothing may stand around it.
Parsed parse_record(std::string_view text);

// Candidate records and rosters inside any text (a message with kludges,
// tear, origin and SEEN-BY lines; a file; CR, LF or CR LF line ends): each
// from its first line to its last sig line, with LF line ends. A candidate
// is returned even when it is cut short or too long, so that the reason it
// fails is logged; scanning stops after kMostCandidates.
constexpr size_t kMostCandidates = 1000;
std::vector<std::string> find_records(std::string_view text);

// The coordinator's roster, written as a record is:
//
//   TROVELL-LEAGUE-ROSTER 1
//   league SHOWBIZ
//   seq 3
//   issued 2026-12-22T10:15:00Z
//   member 21:3/110 <base64 public key of that board>
//   ban 21:3/999
//   end 2
//   sig ed25519 <64 characters>
//   sig <24 characters>
//
// member and ban lines in any order (end counts both); the signature covers
// the lines from the first to end, as in a record, under the coordinator's
// key. The newest roster (highest seq) says who is in; the bans of every
// roster are kept, so the ban list only grows.
constexpr const char* kRosterMagic = "TROVELL-LEAGUE-ROSTER";
constexpr size_t kMostRosterLines = 1000;

struct RosterRecord {
  std::string league;
  long seq = 1;
  std::string issued;
  std::vector<std::pair<std::string, std::string>> members;  // address, raw key
  std::vector<std::string> bans;                             // addresses
  std::string signature;
};
std::string roster_signed_part(const RosterRecord& r);
std::string roster_text(RosterRecord r, const std::string& secret_key);
struct ParsedRoster {
  bool ok = false;
  std::string reason;
  RosterRecord roster;
};
// Checks the lines, the limits and the signature under coordinator_key (raw).
ParsedRoster parse_roster(std::string_view text, const std::string& coordinator_key);
bool is_roster_text(std::string_view candidate);

// Pattern checks shared with the roster and the settings.
bool is_address(std::string_view text);
bool is_league_name(std::string_view text);
bool is_date(std::string_view text);
bool is_timestamp(std::string_view text);

}  // namespace league
