// The top-ten table: ten 60-byte records in TROVELL/TROVELL.SCR, shared by
// every node of the board.
//   offset 0   49  player name, blank-padded
//   offset 49   7  the score field, "[   5 ]" ... "[ 999 ]"
//   offset 56   4  blanks
// An empty place is 60 blanks. A record's score is the number that stands
// from offset 50, so an empty place counts as 0.
//
// Several nodes may finish a quiz at the same moment: the update is a
// read-modify-write under an exclusive lock with the ten records written in
// one write, and the table is read for showing under a shared lock, so no
// score is lost and no half-written table is ever seen. The bulletin follows
// the table after its lock is let go (game/bulletin.h).
#include <algorithm>
#include <optional>
#include <string>

#include "door/access.h"
#include "door/ansi.h"
#include "door/numbers.h"
#include "door/output.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "game/bulletin.h"
#include "game/game.h"
#include "hw/host/files.h"
#include "hw/host/ownership.h"
#include "hw/io/io.h"
#include "quizdb/game_state.h"
#include "quizdb/questions.h"

namespace {

constexpr int kScoreFile = 4;
constexpr int kPlaces = 10;
constexpr size_t kRecord = 60;
constexpr size_t kNameWidth = 49;
const std::string kEmptyPlace(kRecord, ' ');

void open_score_file(hw::FileMode mode) { hw::file_open(kScoreFile, score_path(), mode); }

// A file shorter than ten records reads as empty places for the rest.
void read_table() { game().score_table = score_table_from_bytes(hw::file_read_at(kScoreFile, 0, kRecord * kPlaces)); }

// Under the table's exclusive lock. The copy is for the bulletin, which is
// written once the lock is let go, so that no node waits on the table while
// another writes and syncs a board's bulletin.
TableCopy write_table(TableSequence& sequence) {
  std::string bytes;
  for (int n = 1; n <= kPlaces; ++n) bytes += pad(game().score_table[n], kRecord);
  hw::file_write_at(kScoreFile, 0, bytes);
  return TableCopy{game().score_table, sequence.raise()};
}

double score_of(const std::string& record) { return text_value(std::string_view(record).substr(50)); }

// Up to 999 the field is "[ ", three columns and " ]". A quiz cannot reach
// 100000 points (two answers a question, at most 32767 questions), so larger
// scores take the columns the blanks held: "[ 1000]", "[65534]", and still
// read back from offset 50 as the number they are.
std::string score_field(int32_t score) {
  std::string digits = std::to_string(std::clamp<int32_t>(score, 0, 99999));
  if (digits.size() <= 3) return "[ " + std::string(3 - digits.size(), ' ') + digits + " ]";
  return "[" + std::string(5 - digits.size(), ' ') + digits + "]";
}

std::string score_record(const std::string& name, int32_t score) {
  return pad(name, kNameWidth) + score_field(score) + "    ";
}

double top_score() {
  double top = 0;
  for (int n = 1; n <= kPlaces; ++n) top = std::max(top, score_of(game().score_table[n]));
  return top;
}

// A player owns a place when the whole name field holds their name, as far as
// the field reaches; a name that merely stands inside another one does not.
int players_place() {
  std::string name = trim_right(std::string_view(game().player_name).substr(0, kNameWidth));
  for (int n = 1; n <= kPlaces; ++n)
    if (trim_right(std::string_view(game().score_table[n]).substr(0, kNameWidth)) == name) return n;
  return 0;
}

// The place a newcomer has to beat: the lowest score, and among equal lowest
// scores the one furthest down, so an empty place goes before anyone's entry.
int lowest_place() {
  int lowest = kPlaces;
  for (int n = kPlaces - 1; n >= 1; --n)
    if (score_of(game().score_table[n]) < score_of(game().score_table[lowest])) lowest = n;
  return lowest;
}

// Equal scores are never exchanged, so the earlier of them stays first.
void sort_table() {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int n = 1; n < kPlaces; ++n) {
      if (score_of(game().score_table[n + 1]) > score_of(game().score_table[n])) {
        std::swap(game().score_table[n], game().score_table[n + 1]);
        exchanged = true;
      }
    }
  }
}

// A returning player keeps the best of their scores. A newcomer takes the
// lowest place when the score beats it; the others close up and the
// newcomer starts from the bottom, so the sort leaves them below everyone
// who already holds the same score. True when the table changed.
bool enter_player() {
  if (game().player_score <= 0) return false;
  std::string record = score_record(game().player_name, game().player_score);
  int own = players_place();
  if (own != 0) {
    if (game().player_score <= score_of(game().score_table[own])) return false;
    game().score_table[own] = record;
  } else {
    int lowest = lowest_place();
    if (game().player_score <= score_of(game().score_table[lowest])) return false;
    for (int n = lowest; n < kPlaces; ++n) game().score_table[n] = game().score_table[n + 1];
    game().score_table[kPlaces] = record;
  }
  sort_table();
  return true;
}

// A local session, or a drop file without a name, has nobody to record the
// score under.
bool player_has_a_name() { return !trim_right(game().player_name).empty(); }

void announce_top_score() {
  ansi_print(ansi::kBrightRed);
  // Blinking on is sent to a plain-text caller too, as it always was.
  color_print(ansi::kBlink, kNoBell, kSameLine);
  color_print(session().crlf + "     >>>>>>  * NEW TOP SCORE! *  <<<<<<", kBell, kEndLine);
  WAIT(3);
}

std::string place_label(int n) {
  std::string number = std::to_string(n);
  return std::string(2 - number.size(), ' ') + number + ". ";
}

void fill_fresh_table() {
  game().score_table.fill(kEmptyPlace);
  game().score_table[1] = score_record("MR. TROVELL", 1);
}

// The table as the file holds it now. A door that may not make the table
// (told at its start) shows the fresh one.
void load_table() {
  if (!game().scores_kept && !hw::file_readable(score_path())) {
    fill_fresh_table();
    return;
  }
  open_score_file(hw::FileMode::Binary);
  {
    hw::FileLock lock(kScoreFile, false);
    read_table();
  }
  hw::file_close(kScoreFile);
}

}  // namespace

void create_score_file() {
  session().routine_name = "create.score.file";
  fill_fresh_table();
  open_score_file(hw::FileMode::Random);
  // The sysop trying the door as root must not leave the board's user a
  // table it cannot write.
  hw::give_to_directory_owner(score_path());
  std::optional<TableCopy> written;
  TableSequence sequence;
  {
    // Two nodes may start at once: only the first to get here fills the file.
    hw::FileLock lock(kScoreFile, true);
    if (hw::file_length(kScoreFile) == 0) written = write_table(sequence);
  }
  hw::file_close(kScoreFile);
  if (written) write_score_bulletin(*written, sequence);
}

void write_scores() {
  session().routine_name = "write.scores";
  load_table();
  // The banner and its pause come before the update, so that no node holds
  // the lock while a caller reads it (or while the sysop's keys run at its
  // line end).
  if (game().player_score > top_score()) announce_top_score();
  if (!player_has_a_name() || !game().scores_kept) return;
  open_score_file(hw::FileMode::Random);
  std::optional<TableCopy> written;
  TableSequence sequence;
  {
    hw::FileLock lock(kScoreFile, true);
    read_table();  // as it is now: another node may have written meanwhile
    if (enter_player()) written = write_table(sequence);
  }
  hw::file_close(kScoreFile);
  if (written) write_score_bulletin(*written, sequence);
}

namespace {

// Read-only: a table the sysop has made read-only still shows.
void read_table_shared(const std::string& path) {
  hw::file_open(kScoreFile, path, hw::FileMode::Binary);
  {
    hw::FileLock lock(kScoreFile, false);
    read_table();
  }
  hw::file_close(kScoreFile);
}

// The names of the network's table come from other boards: no colour code
// and no control character in them may act on the caller's terminal.
std::string harmless_record(const std::string& record) {
  std::string out;
  for (char c : record) {
    auto u = static_cast<unsigned char>(c);
    out += u < 0x20 || u == 0x7f ? '?' : c;
  }
  return out;
}

enum class Names { AsMarkup, AsText };

void show_table(const std::string& heading, Names names) {
  ansi_print(ansi::kBrightMagenta);
  color_print(std::string((60 - std::min<size_t>(heading.size(), 60)) / 2, ' ') + heading, kNoBell, kEndLine);
  ansi_print(ansi::kBrightGreen);
  color_print(std::string(60, '-'), kNoBell, kEndLine);
  ansi_print(ansi::kBrightYellow);
  for (int n = 1; n <= kPlaces; ++n) {
    ansi_print(ansi::kBrightCyan);
    color_print(place_label(n), kNoBell, kSameLine);
    ansi_print(ansi::kBrightYellow);
    if (names == Names::AsMarkup) {
      // A colour code inside a name acts as one, as it always has.
      color_print(game().score_table[n], kNoBell, kEndLine);
    } else {
      SENDTEXT(harmless_record(game().score_table[n]));
      new_lines(1);
    }
  }
  ansi_print(ansi::kBrightGreen);
  color_print(std::string(60, '-'), kNoBell, kEndLine);
}

}  // namespace

void READ_SCORES() {
  session().routine_name = "READ.SCORES";
  clear_screen();
  load_table();
  show_table(std::string(kTopTenHeading), Names::AsMarkup);
}

std::string league_score_path() { return session().home_dir + "TROVELL/LEAGUE.SCR"; }

void read_league_scores() {
  session().routine_name = "read.league.scores";
  clear_screen();
  // Until the first import the network's table is there with no one in it.
  if (ACCESS(league_score_path()) == 1)
    game().score_table.fill(kEmptyPlace);
  else
    read_table_shared(league_score_path());
  show_table(league_heading(game().league_name), Names::AsText);
}
