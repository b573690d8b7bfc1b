/*
 * Carries out the dalvset league commands and prints the league's bulletin. league_command()
 * checks the command line, lets League::start() read the settings and lock the log, and hands over
 * to one function per command. These load what they need of the key, the ledger (this board's own
 * bests, epoch and seq) and the network state (the boards heard, roster and bans), change it in
 * memory and write it back. The network top ten is derived from the state and rewritten along with
 * it. The lock on the log lasts until the League object goes, which keeps a second command off the
 * same files.
 */
#include "dalvset/dalvset_league.h"

#include <algorithm>
#include <memory>
#include <set>
#include <ostream>
#include <sodium.h>
#include <stdexcept>
#include <tuple>

#include "dalvset/dalvset_cli.h"
#include "dalvset/dalvset_door.h"
#include "dalvset/league_config.h"
#include "dalvset/league_merge.h"
#include "dalvset/league_record.h"
#include "dalvset/league_store.h"
#include "dalvset/league_transport.h"
#include "door/numbers.h"
#include "game/bulletin.h"
#include "hw/host/ownership.h"
#include "hw/host/private_file.h"

using namespace league;

namespace {

// The commands and flags named here are checked by hand-written tests in league_command(), so a
// new command needs a change in both places.
constexpr const char* kLeagueHelp =
    R"(Usage: dalvset [--dir DIR] league COMMAND [OPTIONS]

The board's part in a league: its best players are sent to the other boards
of the league over the board's FTN network, and theirs arrive, to make one
network top ten (TROVELL/LEAGUE.SCR) that the door shows from its menu. The
league is off until trovell league= is set in DALVANE.INI.

Commands:
  init              make the board's key (TROVELL/LEAGUE.KEY) and print its
                    public half, for the league's coordinator
  export [--force]  send the board's record when its players' bests changed,
                    and once a week unchanged; --force sends it now
  import [FILE...]  take the records that arrived in trovell league inbox=
                    (or in the FILEs given) and write the network top ten
  status            this board's ledger, the boards heard, the refusals
  trust ADDRESS KEY pin the key a board signs with (a key change, or before
                    its first record arrives)
  reset             start a new season for this board: a higher epoch, an
                    empty ledger; the other boards drop its old rows
  exclude [NAME]    keep the player NAME out of what is sent (and out of the
                    other boards' tables); without NAME, list them;
                    --remove NAME takes a player back
  roster FILE       (the coordinator) sign the roster in FILE, lines of
                    "member ADDRESS KEY" and "ban ADDRESS", and print it;
                    --send also sends it to the league

Run export and import from the board's scheduler (see the README). Every
record taken or refused is logged with the reason in TROVELL/LEAGUE.LOG.
)";

constexpr int kWeek = 7;

// The commands' common ground: the settings, and the log, which is held
// locked from start to end so that two commands never update the league's
// files at once.
class League {
 public:
  // Filled by start(); the commands may rely on a valid league name and board address in it.
  Config config;
  // True when a coordinator key is set and decodes. It decides between the roster and the first
  // key seen as the ground for trust.
  bool coordinated = false;
  // The 32 bytes themselves, to be compared with other raw keys; config.coordinator_key keeps the
  // base64 text.
  std::string coordinator_key;  // raw

  League(const std::string& door_dir, std::ostream& err) : dir_(door_dir), err_(err) {}
  // The lock has to go before the descriptor it is on. Left to the member's own destructor, it
  // would be released only after this body had closed the file.
  ~League() {
    if (log_) {
      log_lock_.reset();
      hw::file_close(log_);
    }
  }

  // Checks the settings and opens the log last, so a board without a valid league setup gets no
  // log file. On false the reason has been printed already. log() and read_log() need a start()
  // that returned true.
  bool start(std::ostream& err) {
    std::vector<std::string> problems;
    if (!read_config(dir_, config, problems, err)) return false;
    // Problems with single settings are shown but do not stop the command; the checks below stop
    // it for the settings it cannot do without.
    for (const std::string& p : problems) err << "dalvset: " << p << "\n";
    if (!config.configured()) {
      err << "dalvset: this board is in no league: set trovell league= (and the other trovell league keys)\n"
             "  in " << dir_ << kIniName << " first; the README tells how to join one\n";
      return false;
    }
    if (!is_league_name(config.name)) {
      err << "dalvset: trovell league=" << visible(config.name)
          << " must be 1 to 32 letters, digits, '.', '_' or '-', starting with a letter or digit\n";
      return false;
    }
    if (!is_address(config.address)) {
      err << "dalvset: trovell league address=" << visible(config.address)
          << " must be this board's FTN address, such as 21:3/110\n";
      return false;
    }
    if (!config.coordinator_key.empty()) {
      // A key that is set but malformed ends the command. Going on with `coordinated` false would
      // quietly fall back to trusting the first key seen for a board.
      if (!from_base64(config.coordinator_key, 32, coordinator_key)) {
        err << "dalvset: trovell league coordinator key= is not an Ed25519 public key in base64\n";
        return false;
      }
      coordinated = true;
    }
    return open_log(err);
  }

  std::string path(const char* name) const { return league_path(dir_, name); }

  // Through the log's own descriptor: opening the file a second time and
  // closing it would drop this process's lock on it.
  std::string read_log() const {
    return hw::file_read_at(log_, 0, static_cast<size_t>(hw::file_length(log_)));
  }

  // Writing at the file's present length appends, and the lock keeps another command from moving
  // that end in between. A failed write is reported and the command goes on, since its real work
  // does not depend on the log.
  void log(const std::string& line) {
    std::string text = utc_now() + " " + visible(line) + "\n";
    try {
      hw::file_write_at(log_, hw::file_length(log_), text);
    } catch (const RunTimeError& e) {
      err_ << "dalvset: cannot write " << path(kLogFile) << ": " << failure_text(e) << "\n";
    }
  }

 private:
  bool open_log(std::ostream& err) {
    try {
      log_ = hw::free_file_number();
      // Read and written by position, appended at its end under the lock;
      // only dalvset writes it, so a link or another user's file there is refused.
      bool made = !hw::owner_of(path(kLogFile));
      hw::file_open(log_, path(kLogFile), hw::FileMode::Random, hw::Owner::Door);
      // `made` was asked before the open, which creates the file. Only a new log is handed to the
      // directory's owner; one that was there keeps the owner it has.
      if (made) give_to_directory_owner(path(kLogFile));
      // Held by the object, not by this function, so the lock stays until the command is over.
      log_lock_ = std::make_unique<hw::FileLock>(log_, true);
    } catch (const RunTimeError& e) {
      err << "dalvset: cannot open " << path(kLogFile) << ": " << failure_text(e) << "\n";
      // The failure may have come from the open or from the lock after it; in the second case the
      // file is open and must be closed here.
      if (hw::file_is_open(log_)) hw::file_close(log_);
      // Back to 0, so that the destructor does not close the number a second time.
      log_ = 0;
      return false;
    }
    return true;
  }

  std::string dir_;
  std::ostream& err_;
  // 0 means that no log is open.
  int log_ = 0;
  // Must be released while log_ is still open; see the destructor.
  std::unique_ptr<hw::FileLock> log_lock_;
};

// Reads a league file; an absent one is `missing` (true: that is fine).
bool read_league_file(const std::string& path, std::string& text, bool& missing, std::ostream& err) {
  missing = !hw::file_readable(path);
  // Success with `text` untouched: the caller has to look at `missing` and decide whether an
  // absent file is an error.
  if (missing) return true;
  return read_shared_file(path, text, err);
}

// Replaces the file as a whole, so a reader finds the old content or the new one and not a part.
// On failure the message is printed here and the caller only has to return.
bool write_league_file(const std::string& path, const std::string& text, std::ostream& err) {
  try {
    // Asked before the replacement, because afterwards the file is there in either case.
    bool made = !hw::owner_of(path);
    hw::file_replace_atomically(path, text);
    if (made) give_to_directory_owner(path);
    return true;
  } catch (const RunTimeError& e) {
    err << "dalvset: cannot write " << path << ": " << failure_text(e) << "\n";
    return false;
  }
}

// Unlike the ledger and the state, a missing key is an error: a new one made in silence would not
// match what other boards have pinned.
bool load_key(const League& lg, KeyPair& key, std::ostream& err) {
  std::string text;
  bool missing = false;
  std::string path = lg.path(kKeyFile);
  if (!read_league_file(path, text, missing, err)) return false;
  if (missing) {
    err << "dalvset: no " << path << ": dalvset league init makes it\n";
    return false;
  }
  if (!parse_key_file(text, key)) {
    err << "dalvset: " << path << " is damaged\n";
    return false;
  }
  // The mask 077 picks the rights of group and others: 0640 leaves 040 and brings the warning,
  // 0600 leaves 0. A negative mode means the rights could not be told, and nothing is said. The
  // key is used either way.
  int mode = hw::file_permissions(path);
  if (mode >= 0 && (mode & 077) != 0)
    err << "dalvset: warning: " << path << " can be read by others; chmod 600 it\n";
  return true;
}

// No file yet means an empty ledger, as before the first export. A damaged one stops the command,
// because going on would replace it with an almost empty one and lose the epoch and seq.
bool load_ledger(const League& lg, Ledger& ledger, std::ostream& err) {
  std::string text, why;
  bool missing = false;
  if (!read_league_file(lg.path(kLedgerFile), text, missing, err)) return false;
  if (missing) return true;
  if (!parse_ledger(text, ledger, why)) {
    err << "dalvset: " << lg.path(kLedgerFile) << " is damaged (" << why << "); nothing was changed\n";
    return false;
  }
  return true;
}

// The same rule as for the ledger: absent is an empty state, damaged is an error, so that pinned
// keys and bans are not overwritten.
bool load_state(const League& lg, NetState& state, std::ostream& err) {
  std::string text, why;
  bool missing = false;
  if (!read_league_file(lg.path(kStateFile), text, missing, err)) return false;
  if (missing) return true;
  if (!parse_state(text, state, why)) {
    err << "dalvset: " << lg.path(kStateFile) << " is damaged (" << why << "); nothing was changed\n";
    return false;
  }
  return true;
}

// With a coordinator, only the roster's members count, under their keys.
NetState counted(const League& lg, const NetState& state) {
  // The filter works on a copy. Boards outside the roster stay in the saved state, so their rows
  // are there at once when a later roster names them.
  if (!lg.coordinated) return state;
  NetState only = state;
  // A board falls out when the roster does not name it, and also when it does but with another key
  // than the one its rows were taken under.
  std::erase_if(only.boards, [&](const auto& entry) {
    auto m = state.roster.members.find(entry.first);
    return m == state.roster.members.end() || m->second != entry.second.public_key;
  });
  return only;
}

// The state goes first, since the table can be made from it again; when the state cannot be
// written, the table is left alone too. The state is saved whole, while the table passes through
// counted().
bool save_state_and_table(League& lg, const NetState& state, std::ostream& err) {
  return write_league_file(lg.path(kStateFile), state_text(state), err) &&
         write_league_file(lg.path(kTableFile), league_scr_bytes(league_table(counted(lg, state))), err);
}

// The title as it fits its line and its limit.
std::string fitted_title(std::string title) {
  if (title.empty()) title = "?";
  // The minimum keeps a short title from being padded. The loop below measures the escaped text,
  // which can be longer than the title, plus six columns, and takes bytes off the end until it
  // fits or one is left.
  title.resize(std::min(title.size(), kMostTitleBytes));
  while (title.size() > 1 && escape_text(title).size() + 6 > kMostColumns) title.pop_back();
  return title;
}

// An unkeyed BLAKE2b hash of 16 bytes, written as 32 hex digits so that it can stand in a text
// file. It serves to recognise the same content again and proves nothing about who wrote it.
std::string hex_digest(std::string_view text) {
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                     0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : hash) {
    // High half first: the byte A7h becomes "a7".
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// The players sent: the best first, as many as places sent= allows, none
// excluded, none whose line would not fit in 79 columns.
std::vector<ScoreLine> players_to_send(const Ledger& ledger, int places, std::vector<std::string>& left_out) {
  std::vector<ScoreLine> all;
  for (const auto& [name, row] : ledger.best) {
    // Passed over without a note in left_out, which is for names the sysop did not ask to keep
    // out.
    if (ledger.excluded.count(name)) continue;
    ScoreLine s{row.score, row.date, name.substr(0, kMostNameBytes)};
    if (!fits_on_a_line(s)) {
      left_out.push_back(name);
      continue;
    }
    all.push_back(s);
  }
  // Higher score first, then the earlier date, then the name. The full order matters beyond the
  // ranking: the same ledger must give the same lines, or content_digest() would report a change
  // where there is none.
  std::sort(all.begin(), all.end(), [](const ScoreLine& a, const ScoreLine& b) {
    if (a.score != b.score) return a.score > b.score;
    return std::tie(a.date, a.name) < std::tie(b.date, b.name);
  });
  // Players beyond the allowed places are dropped without being listed in left_out.
  if (all.size() > static_cast<size_t>(places)) all.resize(static_cast<size_t>(places));
  return all;
}

// What a record says, without its seq and time: the same digest means
// nothing changed since it was sent.
std::string content_digest(const Record& r) {
  // The seq and time are set to fixed values instead of being left out, so the text can go through
  // signed_part() as usual. The values themselves do not matter but must stay the same, because
  // the digest is compared with one saved by an earlier run.
  Record same = r;
  same.seq = 1;
  same.issued = "2000-01-01T00:00:00Z";
  return hex_digest(signed_part(same));
}

bool fold_board_scores(const std::string& door_dir, Ledger& ledger, const std::string& today, bool& changed,
                       std::ostream& err) {
  // Stays empty when the score file cannot be found, so a board nobody has played on yet still
  // gets through.
  std::string scr;
  std::string path = score_file_path(door_dir);
  if (hw::file_readable(path) && !read_shared_file(path, scr, err)) return false;
  changed = fold_score_file(ledger, scr, today);
  return true;
}

// The board's own record goes into its own table as any other board's does.
void take_own_record(NetState& state, const Record& r) {
  // The entry is made here if the board has none. `heard` takes the record's own time, not the
  // clock's, since nothing came in from outside.
  BoardState& own = state.boards[r.board];
  own.public_key = r.public_key;
  own.trust = "own";
  merge_record(own, r);
  own.heard = r.issued;
}

// Puts this board into its own state under its key. Running it again with the same key changes
// nothing, and as it saves the table too, that file exists from league init on.
bool pin_own_key(League& lg, const KeyPair& key, std::ostream& err) {
  NetState state;
  if (!load_state(lg, state, err)) return false;
  BoardState& own = state.boards[lg.config.address];
  own.public_key = key.public_key;
  own.trust = "own";
  return save_state_and_table(lg, state, err);
}

int league_init(League& lg, std::ostream& out, std::ostream& err) {
  std::string path = lg.path(kKeyFile);
  KeyPair key;
  // An existing key is kept and shown, never replaced: the other boards know this one by it.
  if (hw::file_readable(path)) {
    if (!load_key(lg, key, err)) return 1;
    out << path << " is there already; its public key:\n  " << base64_of(key.public_key) << "\n";
    // Pins again, in case an earlier run wrote the key file but failed to save the state.
    return pin_own_key(lg, key, err) ? 0 : 1;
  }
  key = make_key_pair();
  try {
    hw::file_create_private(path, key_file_text(key));
    // Still readable by the board's user alone, when root made it for them.
    give_to_directory_owner(path);
  } catch (const RunTimeError& e) {
    err << "dalvset: cannot write " << path << ": " << failure_text(e) << "\n";
    return 1;
  }
  if (!pin_own_key(lg, key, err)) return 1;
  lg.log("made the key of " + lg.config.address + ": " + base64_of(key.public_key));
  out << "Made " << path << " (readable by you alone; keep a copy safe).\n"
      << "The board's public key, for the league's coordinator and the other boards:\n  "
      << base64_of(key.public_key) << "\n"
      << "Send it with the board's address (" << lg.config.address
      << ") to the coordinator; a board that\n"
         "has it can pin it: dalvset league trust "
      << lg.config.address << " " << base64_of(key.public_key) << "\n";
  return 0;
}

// Folds the door's scores into the ledger, builds the record, and sends it when it changed, when a
// week has passed or when forced. The ledger learns of the new seq only after the record has gone
// out, so a failed send can be repeated with the same number.
int league_export(League& lg, bool force, std::ostream& out, std::ostream& err) {
  KeyPair key;
  Ledger ledger;
  NetState state;
  if (!load_key(lg, key, err) || !load_ledger(lg, ledger, err) || !load_state(lg, state, err)) return 1;
  // Read once, so that the date of new scores, the test for the weekly resend, the record's time
  // and sent_at agree even around midnight.
  std::string now = utc_now();
  bool folded = false;
  // The first ten characters are the date: 2000-01-01 of 2000-01-01T00:00:00Z.
  if (!fold_board_scores(lg.config.door_dir, ledger, now.substr(0, 10), folded, err)) return 1;
  std::vector<std::string> left_out;
  Record r;
  r.league = lg.config.name;
  r.board = lg.config.address;
  r.title = fitted_title(lg.config.title);
  r.epoch = ledger.epoch;
  r.public_key = key.public_key;
  r.scores = players_to_send(ledger, lg.config.places_sent, left_out);
  // Taken before the lines are cut to the size limit below. The next run computes it at the same
  // point, so a record that had to be shortened does not look changed each time.
  std::string digest = content_digest(r);
  // Before the first export sent_digest is empty and so differs from any digest; the first record
  // goes without --force.
  bool changed = digest != ledger.sent_digest;
  // A board that has never sent has no time to compare, and `changed` takes care of it.
  bool weekly = !ledger.sent_at.empty() && week_between(ledger.sent_at, now);
  if (!force && !changed && !weekly) {
    // Saved although nothing is sent: the fold may have brought in bests that do not reach the
    // record, such as a player below the last place sent.
    if (!write_league_file(lg.path(kLedgerFile), ledger_text(ledger), err)) return 1;
    out << "Nothing changed since the record sent at " << ledger.sent_at
        << "; it goes again unchanged a week after that (or with --force).\n";
    return 0;
  }
  if (ledger.seq >= kMostCounter) {
    err << "dalvset: this board's seq is at its limit: dalvset league reset starts a new epoch\n";
    return 1;
  }
  r.seq = ledger.seq + 1;
  r.issued = now;
  std::string text = record_text(r, key.secret_key);
  // 500 long names could pass the record's 32 KiB: the lowest go.
  while (text.size() > kMostRecordBytes && !r.scores.empty()) {
    // The list is sorted best first, so the back is the lowest score. The text has to be made anew
    // after each removal because the signature covers the lines.
    left_out.push_back(r.scores.back().name);
    r.scores.pop_back();
    text = record_text(r, key.secret_key);
  }
  // Sending comes before any file is written. An exception leaves the ledger and the state as they
  // were on disk.
  try {
    send_record(lg.config, text);
  } catch (const std::exception& e) {
    lg.log("not sent: " + std::string(e.what()));
    err << "dalvset: the record was not sent: " << e.what() << "\n";
    return 1;
  }
  ledger.seq = r.seq;
  ledger.sent_at = now;
  ledger.sent_digest = digest;
  // Read back from the text that was sent, so that this board stores what the others will parse,
  // with shortened list and signature.
  Record signed_record = parse_record(text).record;
  take_own_record(state, signed_record);
  if (!write_league_file(lg.path(kLedgerFile), ledger_text(ledger), err) || !save_state_and_table(lg, state, err))
    return 1;
  // Logged after a successful send only, so scheduled runs with nothing to send do not repeat
  // these lines.
  for (const std::string& name : left_out)
    lg.log("not sent: " + escape_text(name) + ", whose line or place would take the record past its limits");
  // A change wins over --force as the reason: forcing a record that had changed anyway is logged
  // as a change.
  std::string why = force && !changed ? "by --force" : changed ? "what it sends changed" : "the weekly resend";
  lg.log("sent epoch " + std::to_string(r.epoch) + " seq " + std::to_string(r.seq) + " with " +
         plural(static_cast<long>(r.scores.size()), "player", "players") + " (" + why + ")");
  out << "Sent the record of " << r.board << ": epoch " << r.epoch << ", seq " << r.seq << ", "
      << plural(static_cast<long>(r.scores.size()), "player", "players") << " (" << why << ").\n";
  if (!left_out.empty())
    out << plural(static_cast<long>(left_out.size()), "name was", "names were")
        << " left out: too long for the record's line, or past its 32 KiB (see " << lg.path(kLogFile) << ").\n";
  return 0;
}

// `passed` counts what was left aside without fault, such as this board's own record coming back;
// `refused` counts what failed a check.
struct ImportCount {
  long taken = 0, passed = 0, refused = 0;
};

// Finds the sender in a text that did not parse, to name it in the log. The 7 is the length of
// "\nboard ", so "\nboard 21:3/110\n" gives 21:3/110. Nothing here is verified, so the result must
// not be used for trust; text that is not an address gives an empty string.
std::string peek_board(const std::string& candidate) {
  size_t at = candidate.find("\nboard ");
  if (at == std::string::npos) return {};
  std::string board = candidate.substr(at + 7, candidate.find('\n', at + 7) - at - 7);
  return is_address(board) ? board : std::string();
}

void refuse(League& lg, NetState& state, const std::string& board, const std::string& where,
            const std::string& reason, ImportCount& n) {
  ++n.refused;
  // The count() test comes first because [] would add an entry for any address a bad record claims
  // to be from.
  if (!board.empty() && state.boards.count(board)) ++state.boards[board].refusals;
  lg.log("refused " + (board.empty() ? std::string("a record") : board) + " from " + where + ": " + reason);
}

void take_roster(League& lg, NetState& state, const std::string& candidate, const std::string& where,
                 ImportCount& n) {
  // Without the coordinator's key there is nothing to check the signature against, so the roster
  // is passed over and not refused.
  if (!lg.coordinated) {
    ++n.passed;
    lg.log("passed over a roster from " + where + ": no trovell league coordinator key= is set");
    return;
  }
  ParsedRoster p = parse_roster(candidate, lg.coordinator_key);
  // A validly signed roster for another league is turned into a failed parse, so that one branch
  // handles both. The reason is put together before p is overwritten.
  if (p.ok && p.roster.league != lg.config.name) p = {false, "it is for the league " + p.roster.league, {}};
  if (!p.ok) {
    refuse(lg, state, "", where, "roster: " + p.reason, n);
    return;
  }
  size_t bans_before = state.bans.size();
  // Bans are taken from older rosters too and only ever added here. With seq 5 in force, a late
  // roster with seq 4 still adds its bans but leaves the members alone.
  for (const std::string& ban : p.roster.bans) state.bans.insert(ban);
  bool newer = p.roster.seq > state.roster.seq;
  if (newer) {
    state.roster.seq = p.roster.seq;
    // Emptied first, so that a board the newer roster no longer names loses its membership.
    state.roster.members.clear();
    for (const auto& [address, k] : p.roster.members) state.roster.members[address] = k;
  }
  ++n.taken;
  lg.log("roster seq " + std::to_string(p.roster.seq) + " from " + where + ": " +
         (newer ? "taken, " + plural(static_cast<long>(p.roster.members.size()), "member", "members")
                : std::string("older than seq ") + std::to_string(state.roster.seq)) +
         ", " + plural(static_cast<long>(state.bans.size() - bans_before), "new ban", "new bans"));
}

// Takes one record through parsing, the trust check and the merge, in that order. What fails on
// the way goes to refuse() with its reason, and the import carries on with the next.
void take_record(League& lg, NetState& state, const std::string& candidate, const std::string& where,
                 ImportCount& n) {
  Parsed p = parse_record(candidate);
  if (!p.ok) {
    // There is no parsed board to name here, so it is looked up in the raw text.
    refuse(lg, state, peek_board(candidate), where, p.reason, n);
    return;
  }
  const Record& r = p.record;
  TrustCheck t = check_trust(state, r, lg.config.name, lg.coordinated);
  if (!t.ok) {
    refuse(lg, state, r.board, where, t.reason, n);
    return;
  }
  if (t.pinned_now) lg.log("pinned the key of " + r.board + " on first use: " + base64_of(r.public_key));
  // Only after the trust check, because [] makes an entry for a board not met before.
  BoardState& b = state.boards[r.board];
  Outcome o = merge_record(b, r);
  std::string what = r.board + " epoch " + std::to_string(r.epoch) + " seq " + std::to_string(r.seq);
  if (o == Outcome::Duplicate && r.board == lg.config.address) {
    // The hub's echo brought this board's own record back: no news.
    ++n.passed;
    lg.log("passed over this board's own record " + what + " from " + where);
  } else if (o == Outcome::Taken || o == Outcome::NothingNew) {
    // A record with nothing new counts as taken and renews `heard`: the weekly resend shows that
    // the board is still there.
    ++n.taken;
    b.heard = utc_now();
    lg.log("took " + what + " from " + where + ", " +
           plural(static_cast<long>(r.scores.size()), "player", "players") +
           (o == Outcome::NothingNew ? ": nothing new" : ""));
  } else {
    // Includes a duplicate from another board; only this board's own echo is passed over above.
    // `heard` is not renewed here.
    refuse(lg, state, r.board, where, what + " is " + outcome_text(o), n);
  }
}

// One message or file can hold several records and rosters. They are judged one by one, so a
// refused one does not hold back the others.
void take_item(League& lg, NetState& state, const Inbound& item, ImportCount& n) {
  for (const std::string& candidate : find_records(item.text)) {
    if (is_roster_text(candidate))
      take_roster(lg, state, candidate, item.where, n);
    else
      take_record(lg, state, candidate, item.where, n);
  }
}

// A file that cannot be read is noted in `problems` and the rest are still tried.
std::vector<Inbound> read_given_files(const std::vector<std::string>& files, std::vector<std::string>& problems) {
  std::vector<Inbound> found;
  for (const std::string& file : files) {
    try {
      NumberedFile f(file, hw::FileMode::Binary);
      found.push_back({file, f.read_all()});
    } catch (const RunTimeError& e) {
      problems.push_back(file + ": " + failure_text(e));
    }
  }
  return found;
}

// Reads the given files, or the inbox when there are none, and takes what they hold into the
// state. Everything is changed in memory and saved once at the end, so when the state cannot be
// written the same items are read again next time.
int league_import(League& lg, const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  NetState state;
  if (!load_state(lg, state, err)) return 1;
  std::vector<std::string> problems;
  std::vector<Inbound> inbound;
  if (!files.empty()) {
    inbound = read_given_files(files, problems);
  } else if (lg.config.inbox.empty()) {
    err << "dalvset: no trovell league inbox= to read the records from\n";
    return 1;
  } else {
    try {
      inbound = collect_inbound(lg.config, problems);
    } catch (const std::exception& e) {
      err << "dalvset: cannot read " << lg.config.inbox << ": " << e.what() << "\n";
      return 1;
    }
  }
  for (const std::string& p : problems) lg.log("passed over " + p);
  ImportCount n;
  // The digests of this run's items. They replace the saved set, which keeps it from growing
  // beyond what lies in the inbox.
  std::set<std::string> read_now;
  // Pointers into `inbound`, which must not be changed while they are in use.
  std::vector<const Inbound*> refused_items;
  long unchanged = 0;
  // Compared after the loop to see whether a newer roster came in, since a record may be read
  // before the roster that admits its board.
  size_t roster_before = static_cast<size_t>(state.roster.seq);
  for (const Inbound& item : inbound) {
    // The place belongs to the digest, so the same text under another name is a new item. The zero
    // byte keeps the two apart: "ab" with "c" and "a" with "bc" would otherwise hash alike.
    std::string digest = hex_digest(item.where + '\0' + item.text);
    read_now.insert(digest);
    if (files.empty() && state.items_read.count(digest)) {
      ++unchanged;
      refused_items.push_back(&item);  // perhaps: read again if the roster changes
      continue;
    }
    long refused_before = n.refused;
    take_item(lg, state, item, n);
    // The counter is compared and not a result asked for, because one item can hold both taken and
    // refused records.
    if (n.refused != refused_before) refused_items.push_back(&item);
  }
  // A new roster lets in the boards it names: what was refused, or passed
  // over as read before, is read once more.
  if (static_cast<size_t>(state.roster.seq) != roster_before)
    for (const Inbound* item : refused_items) take_item(lg, state, *item, n);
  // What is no longer in the inbox is forgotten; a file given by hand is
  // always read.
  if (files.empty()) state.items_read = read_now;
  if (!save_state_and_table(lg, state, err)) return 1;
  out << "Took " << plural(n.taken, "record", "records") << ", refused " << n.refused;
  if (n.passed) out << ", passed over " << n.passed;
  // Seven items of which five were known already are reported as two read.
  out << " (" << plural(static_cast<long>(inbound.size()) - unchanged, "item", "items") << " read";
  if (unchanged) out << ", " << unchanged << " unchanged since the last import";
  out << "); the reasons are in "
      << lg.path(kLogFile) << ".\n";
  out << "Wrote " << lg.path(kTableFile) << ".\n";
  return 0;
}

std::string last_refusals(const League& lg, size_t count) {
  std::string text = lg.read_log();
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its newline; the search then ends at the end of the text.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Log lines have the time in front, so the word stands between blanks. The test looks at the
    // whole line.
    if (line.find(" refused ") != std::string::npos) lines.push_back(line);
    at = end + 1;
  }
  std::string out;
  // Starts at 3 for eight lines and a count of 5, and prints oldest first. The comparison guards
  // the subtraction, which would wrap around for fewer lines than asked for.
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
    out += "  " + lines[i] + "\n";
  return out;
}

// Shows what is on disk and writes none of the league's files. Scores the door has saved since the
// last export are not folded in, so the number of players is that of the ledger.
int league_status(League& lg, std::ostream& out, std::ostream& err) {
  Ledger ledger;
  NetState state;
  if (!load_ledger(lg, ledger, err) || !load_state(lg, state, err)) return 1;
  KeyPair key;
  // The file is looked for first because a missing key is no error here; load_key() would print
  // one.
  bool has_key = hw::file_readable(lg.path(kKeyFile)) && load_key(lg, key, err);
  out << "League " << lg.config.name << ", this board " << lg.config.address << " (" << visible(lg.config.title)
      << "), by " << lg.config.transport << "\n";
  out << "  key: " << (has_key ? base64_of(key.public_key) : std::string("none (dalvset league init)")) << "\n";
  out << "  epoch " << ledger.epoch << ", seq " << ledger.seq << ", "
      << plural(static_cast<long>(ledger.best.size()), "player", "players") << " in the ledger";
  if (!ledger.excluded.empty()) out << ", " << ledger.excluded.size() << " excluded";
  out << "\n  last sent: " << (ledger.sent_at.empty() ? std::string("never") : ledger.sent_at) << "\n";
  out << "  trust: "
      << (lg.coordinated ? "the coordinator's roster (seq " + std::to_string(state.roster.seq) + ", " +
                               plural(static_cast<long>(state.roster.members.size()), "member", "members") + ", " +
                               plural(static_cast<long>(state.bans.size()), "ban", "bans") + ")"
                         : std::string("the first key seen for each board, or pinned by hand"))
      << "\n\nBoards:\n";
  // Goes through the state as saved, not through counted(), so boards the roster does not admit
  // are listed as well.
  for (const auto& [address, b] : state.boards) {
    out << "  " << visible_padded(address, 16) << " " << visible_padded(b.title.empty() ? "-" : b.title, 24)
        << " epoch " << b.epoch << " seq " << b.seq << ", " << plural(static_cast<long>(b.rows.size()), "player", "players")
        << ", heard " << (b.heard.empty() ? std::string("never") : b.heard) << ", key "
        << (b.public_key.empty() ? std::string("none") : b.trust) << ", refused " << b.refusals
        << (state.bans.count(address) ? ", BANNED" : "") << "\n";
  }
  std::string refusals = last_refusals(lg, 5);
  if (!refusals.empty()) out << "\nLast refusals (all in " << lg.path(kLogFile) << "):\n" << refusals;
  return 0;
}

int league_trust(League& lg, const std::string& address, const std::string& key64, std::ostream& out,
                 std::ostream& err) {
  std::string key;
  if (!is_address(address)) {
    err << "dalvset: " << visible(address) << " is not an FTN address such as 21:3/110\n";
    return 1;
  }
  if (!from_base64(key64, 32, key)) {
    err << "dalvset: " << visible(key64) << " is not an Ed25519 public key in base64 (44 characters)\n";
    return 1;
  }
  NetState state;
  if (!load_state(lg, state, err)) return 1;
  // Makes the entry when the board has not been heard, which is how a key can be pinned before its
  // first record.
  BoardState& b = state.boards[address];
  // True only when a different key was there; pinning the same key again is not reported as a
  // replacement.
  bool change = !b.public_key.empty() && b.public_key != key;
  b.public_key = key;
  b.trust = address == lg.config.address ? "own" : "by-hand";
  state.items_read.clear();  // what was refused under the old key is read again
  if (!save_state_and_table(lg, state, err)) return 1;
  lg.log("pinned the key of " + address + " by hand: " + key64 + (change ? " (replacing the one before)" : ""));
  out << "Pinned the key of " << address << (change ? ", in place of the one before" : "") << ".\n";
  // The pin has been saved all the same, but counted() compares with the roster's key as long as a
  // coordinator is set.
  if (lg.coordinated)
    out << "While trovell league coordinator key= is set, the coordinator's roster decides instead.\n";
  return 0;
}

int league_reset(League& lg, std::ostream& out, std::ostream& err) {
  Ledger ledger;
  if (!load_ledger(lg, ledger, err)) return 1;
  if (ledger.epoch >= kMostCounter) {
    err << "dalvset: the epoch is at its limit\n";
    return 1;
  }
  ++ledger.epoch;
  // The list of excluded players is kept over the reset; the bests alone are emptied.
  ledger.best.clear();
  // An empty digest differs from any real one, so the next export sends the new epoch even if
  // nobody has played.
  ledger.sent_digest.clear();
  if (!write_league_file(lg.path(kLedgerFile), ledger_text(ledger), err)) return 1;
  lg.log("reset: epoch " + std::to_string(ledger.epoch) + " begins");
  out << "Epoch " << ledger.epoch << " begins: a new season for this board. The next export sends it,\n"
         "and the other boards drop this board's old rows when it arrives. The scores now in\n"
         "TROVELL.SCR come back only when a player beats them.\n";
  return 0;
}

// Brings a typed name into upper case without blanks at its end, so that it can be looked up in
// the ledger's names.
std::string player_name_of(const std::string& typed) { return trim_right(to_upper(typed)); }

int league_exclude(League& lg, const std::vector<std::string>& words, bool remove, std::ostream& out,
                   std::ostream& err) {
  Ledger ledger;
  if (!load_ledger(lg, ledger, err)) return 1;
  // Listing needs no name and writes nothing. --remove without a name has been refused by
  // league_command().
  if (words.empty()) {
    if (ledger.excluded.empty()) out << "No player is excluded.\n";
    for (const std::string& name : ledger.excluded) out << "  " << visible(name) << "\n";
    return 0;
  }
  std::string name = player_name_of(words[0]);
  // A name may be typed without quotes: the words ann and lee become ANN LEE. Trimming after each
  // step keeps an empty last word from leaving a blank at the end.
  for (size_t i = 1; i < words.size(); ++i) name = player_name_of(name + " " + words[i]);
  if (name.empty() || name.size() > kMostNameBytes) {
    err << "dalvset: a player's name is 1 to 49 characters\n";
    return 1;
  }
  if (remove) {
    // Nothing to remove is no error and leaves the ledger file untouched. The player's best was
    // never taken out of the ledger, so it can be sent again without being played anew.
    if (!ledger.excluded.erase(name)) {
      out << visible(name) << " was not excluded.\n";
      return 0;
    }
    lg.log("excluded no longer: " + escape_text(name));
    out << visible(name) << " is sent again from the next export on.\n";
    return write_league_file(lg.path(kLedgerFile), ledger_text(ledger), err) ? 0 : 1;
  }
  // insert() tells by its second value whether the name was new; the ledger is written only in
  // that case.
  if (!ledger.excluded.insert(name).second) {
    out << visible(name) << " is excluded already.\n";
    return 0;
  }
  // Rows already sent stay on the other boards for the epoch: a new epoch
  // makes them take this board's rows afresh, without the player.
  bool was_sent = ledger.best.count(name) && !ledger.sent_at.empty();
  // No new epoch for a player without a best in the ledger, or on a board that has sent nothing
  // yet: there is no row elsewhere to drop.
  if (was_sent) ++ledger.epoch;
  if (!write_league_file(lg.path(kLedgerFile), ledger_text(ledger), err)) return 1;
  lg.log("excluded " + escape_text(name) + (was_sent ? ", epoch " + std::to_string(ledger.epoch) : ""));
  out << visible(name) << " is left out of what is sent from the next export on";
  if (was_sent) out << ";\nepoch " << ledger.epoch << " begins, so the other boards drop the player's row";
  out << ".\n";
  return 0;
}

// The coordinator's roster from a plain list of member and ban lines.
int league_roster(League& lg, const std::string& file, bool send, std::ostream& out, std::ostream& err) {
  KeyPair key;
  NetState state;
  std::string text;
  if (!load_key(lg, key, err) || !load_state(lg, state, err) || !read_shared_file(file, text, err)) return 1;
  RosterRecord roster;
  roster.league = lg.config.name;
  // One above the last known seq, because other boards replace their members only for a higher
  // one.
  roster.seq = state.roster.seq + 1;
  roster.issued = utc_now();
  long line_number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = trim_right(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    // Counted before blank and comment lines are skipped, so the number in the error is the one an
    // editor shows.
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    // "member 21:3/110 KEY" splits into "member" and "21:3/110 KEY". The size test covers a line
    // of one word, which has no blank to step over.
    std::string word = line.substr(0, line.find(' ')), rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    std::string k;
    // Text behind the address makes is_address() fail, so such a line ends up in the error below.
    if (word == "ban" && is_address(rest)) {
      roster.bans.push_back(rest);
    } else if (word == "member" && rest.find(' ') != std::string::npos && is_address(rest.substr(0, rest.find(' '))) &&
               from_base64(rest.substr(rest.find(' ') + 1), 32, k)) {
      roster.members.emplace_back(rest.substr(0, rest.find(' ')), k);
    } else {
      // One bad line ends the command before anything is signed; a roster missing a member would
      // shut that board out.
      err << "dalvset: " << file << " line " << line_number
          << " is neither \"member ADDRESS KEY\" nor \"ban ADDRESS\"\n";
      return 1;
    }
  }
  if (roster.members.size() + roster.bans.size() > kMostRosterLines) {
    err << "dalvset: a roster holds at most " << kMostRosterLines << " lines\n";
    return 1;
  }
  std::string signed_roster = roster_text(roster, key.secret_key);
  if (send) {
    try {
      // Sent before the state is touched, so after a failure the same seq is used again.
      send_record(lg.config, signed_roster);
    } catch (const std::exception& e) {
      err << "dalvset: the roster was not sent: " << e.what() << "\n";
      return 1;
    }
  }
  // The coordinator's own board takes it at once, as the others will.
  if (lg.coordinated && lg.coordinator_key == key.public_key) {
    ImportCount n;
    // Goes through the same check of the signature and league as a roster from the network. The
    // counts in n are not shown.
    take_roster(lg, state, signed_roster, "this board", n);
    if (!save_state_and_table(lg, state, err)) return 1;
  } else {
    state.roster.seq = roster.seq;  // the next roster's seq goes on from this one
    if (!write_league_file(lg.path(kStateFile), state_text(state), err)) return 1;
  }
  lg.log("signed roster seq " + std::to_string(roster.seq) + (send ? " and sent it" : ""));
  // Printed whether it was sent or not, so that the output can be saved and passed on by hand.
  out << signed_roster;
  return 0;
}

}  // namespace

// Command line mistakes are thrown as UsageError before the door directory is looked for, so a
// mistyped command opens no file and takes no lock.
int league_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The parser accepts the three flags for any league command; refuse_flag() below ties each to
  // the one it belongs to.
  ParsedArgs p = parse_args(args, flags_with({{"--force", nullptr, false},
                                              {"--remove", nullptr, false},
                                              {"--send", nullptr, false}}));
  if (p.has("--help") || p.words.empty()) {
    if (p.words.empty() && !p.has("--help")) throw UsageError{"league needs a command: init, export, import, status, trust, reset, exclude or roster"};
    return shown(out, kLeagueHelp);
  }
  const std::string word = p.words[0];
  std::vector<std::string> rest(p.words.begin() + 1, p.words.end());
  auto refuse_flag = [&](const char* flag, bool allowed) {
    if (p.has(flag) && !allowed) throw UsageError{std::string(flag) + " is not an option of league " + word};
  };
  refuse_flag("--force", word == "export");
  refuse_flag("--remove", word == "exclude");
  refuse_flag("--send", word == "roster");
  // Has to match the calls at the end, where the last return takes whatever is left to be roster.
  bool known = word == "init" || word == "export" || word == "import" || word == "status" || word == "trust" ||
               word == "reset" || word == "exclude" || word == "roster";
  if (!known) throw UsageError{"unknown league command \"" + word + "\""};
  if ((word == "init" || word == "export" || word == "status" || word == "reset") && !rest.empty())
    throw UsageError{"usage: dalvset league " + word + (word == "export" ? " [--force]" : "")};
  if (word == "trust" && rest.size() != 2) throw UsageError{"usage: dalvset league trust ADDRESS KEY"};
  if (word == "roster" && rest.size() != 1) throw UsageError{"usage: dalvset league roster FILE [--send]"};
  if (word == "exclude" && p.has("--remove") && rest.empty())
    throw UsageError{"usage: dalvset league exclude --remove NAME"};
  std::string dir;
  if (!find_door_dir(p, dir, err)) return 1;
  // Lives until this function returns, and the lock on the log with it, so the whole command runs
  // under it.
  League lg(dir, err);
  if (!lg.start(err)) return 1;
  if (word == "init") return league_init(lg, out, err);
  if (word == "export") return league_export(lg, p.has("--force"), out, err);
  if (word == "import") return league_import(lg, rest, out, err);
  if (word == "status") return league_status(lg, out, err);
  if (word == "trust") return league_trust(lg, rest[0], rest[1], out, err);
  if (word == "reset") return league_reset(lg, out, err);
  if (word == "exclude") return league_exclude(lg, rest, p.has("--remove"), out, err);
  return league_roster(lg, rest[0], p.has("--send"), out, err);
}

// Prints the network table as the last import, export or other saving command left it. It uses no
// League object and so takes no lock and writes no log; it can run beside an import because the
// table file is replaced as a whole.
int dalvset_league_scores(const std::string& door_dir, bool ansi, const std::string& output_path, std::ostream& out,
                          std::ostream& err) {
  std::vector<std::string> problems;
  Config config;
  if (!read_config(door_dir, config, problems, err)) return 1;
  if (!config.configured()) {
    err << "dalvset: this board is in no league (trovell league= is not set)\n";
    return 1;
  }
  std::string path = league_path(door_dir, kTableFile), bytes;
  // Without a table file `bytes` stays empty and the bulletin is made from that, so a board that
  // has just joined gets no error.
  if (hw::file_readable(path) && !read_shared_file(path, bytes, err)) return 1;
  std::string bulletin = score_bulletin(score_table_from_bytes(bytes), ansi ? BulletinForm::Ansi : BulletinForm::Plain,
                                        league_heading(config.name));
  if (output_path.empty()) {
    out << bulletin;
    return 0;
  }
  // The same replacement as for the league's own files, so a board showing the bulletin does not
  // meet a half-written one.
  return write_league_file(output_path, bulletin, err) ? 0 : 1;
}
