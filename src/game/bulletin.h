// The top ten as a bulletin, the file a board shows its callers among its
// bulletins: plain text, or ANSI in the score screen's colours inside the
// double-line frame of the door's screens. Both are in the PC character set
// with CR LF line ends, as a board's bulletins are.
//
// The door writes one after each change of the table when DALVANE.INI names
// it (trovell bulletin=), from a copy taken under the table's lock once that
// lock is let go; dalvset scores makes the same text on demand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Places 1 to 10 (index 0 unused), each a 60-byte record of the score file.
using ScoreTable = std::array<std::string, 11>;

enum class BulletinForm { Plain, Ansi };

// ANSI for a name ending in .ANS (in any letter case), plain for any other.
BulletinForm bulletin_form_for(std::string_view path);

// The table of the score file's bytes; a file shorter than ten records reads
// as empty places for the rest.
ScoreTable score_table_from_bytes(std::string_view bytes);

// The board's own heading, and the league's network table's.
constexpr std::string_view kTopTenHeading = "==== TROVELL QUIZ TOP TEN ====";
std::string league_heading(std::string_view league_name);

std::string score_bulletin(const ScoreTable& table, BulletinForm form, std::string_view heading = kTopTenHeading);

// The table as one write left it, and that write's place in the order of
// the table's writes (0 when there is no bulletin to keep).
struct TableCopy {
  ScoreTable table;
  uint64_t sequence = 0;
};

// The order of the table's writes. Made before the table's exclusive lock
// is taken (it opens its file then, when a bulletin is named), and raised
// under it by every write of the table: the sequence of the table just
// written, 0 without a bulletin.
class TableSequence {
 public:
  TableSequence();
  ~TableSequence();
  TableSequence(const TableSequence&) = delete;
  TableSequence& operator=(const TableSequence&) = delete;
  uint64_t raise();
  // The sequence file's number while it is open, 0 without a bulletin.
  int number() const { return number_; }

 private:
  int number_ = 0;  // the file's number, 0 without a bulletin
};

// The door's hook, after a change of the table and with the table's lock
// let go: puts the bulletin for the table in place of the file the
// configuration names, at once, so a board never shows half of one. A
// relative path is taken below the door directory. Under the bulletin's own
// lock, and only when no newer table's bulletin is there already. A
// bulletin that cannot be written is passed over with a note for the sysop:
// the table is what counts, and no caller is cut off for a board's bulletin.
// Through the sequence file the table's write opened, so an update opens it
// once.
void write_score_bulletin(const TableCopy& copy, const TableSequence& sequence);

// At start: a bulletin behind the table (a node killed between the two) is
// written again, and the temporary files such a kill left are removed once
// they are older than this.
constexpr double kStaleTemporarySeconds = 60;
void refresh_score_bulletin();
