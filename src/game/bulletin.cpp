#include "game/bulletin.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "door/ansi.h"
#include "door/numbers.h"
#include "door/session.h"
#include "game/game.h"
#include "game/sysop_note.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/host/ownership.h"
#include "quizdb/game_state.h"

namespace {

constexpr int kPlaces = 10;
constexpr size_t kRecord = 60;
constexpr size_t kNameWidth = 49;
constexpr size_t kShown = 56;  // the name and the score field; the record's four last blanks are left out
constexpr const char* kLineEnd = "\r\n";

// The score screen's colours.
constexpr const char* kHeadingColour = ansi::kBrightMagenta;
constexpr const char* kRuleColour = ansi::kBrightGreen;
constexpr const char* kLabelColour = ansi::kBrightCyan;
constexpr const char* kRecordColour = ansi::kBrightYellow;
constexpr const char* kFrameColour = ansi::kBrightBlue;
constexpr const char* kNormal = ansi::kReset;

// The double lines of the door's frames (code page 437).
constexpr char kTopLeft = '\xc9', kTopRight = '\xbb', kBottomLeft = '\xc8', kBottomRight = '\xbc';
constexpr char kDoubleAcross = '\xcd', kDoubleDown = '\xba';
constexpr char kJoinLeft = '\xc7', kJoinRight = '\xb6', kSingleAcross = '\xc4';
constexpr size_t kInside = 1 + 4 + kShown + 1;  // a blank, the "nn. " label, the record, a blank

std::string place_label(int n) {
  std::string number = std::to_string(n);
  return std::string(2 - number.size(), ' ') + number + ". ";
}

// A name comes from a drop file: a control character in it would act on
// every caller's terminal that shows the bulletin. It is shown as ^ and its
// letter instead, cut to its field so the scores stay in their column.
std::string harmless(std::string_view field, size_t width) {
  std::string out;
  for (char c : field) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      out += '^';
      out += static_cast<char>(u ^ 0x40);
    } else {
      out += c;
    }
  }
  out.resize(width, ' ');
  return out;
}

std::string shown_record(std::string record) {
  record.resize(kRecord, ' ');
  return harmless(std::string_view(record).substr(0, kNameWidth), kNameWidth) +
         harmless(std::string_view(record).substr(kNameWidth, kShown - kNameWidth), kShown - kNameWidth);
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Centred over the 60 columns of the records: 15 blanks before the board's.
std::string centred_heading(std::string_view heading) {
  return std::string((kRecord - std::min(heading.size(), kRecord)) / 2, ' ') + std::string(heading);
}

std::string plain_bulletin(const ScoreTable& table, std::string_view heading) {
  std::string text = centred_heading(heading) + kLineEnd + std::string(kRecord, '-') + kLineEnd;
  for (int n = 1; n <= kPlaces; ++n) text += trimmed(place_label(n) + shown_record(table[n])) + kLineEnd;
  return text + std::string(kRecord, '-') + kLineEnd;
}

std::string framed(char left, const std::string& inside, char right) {
  return std::string(kFrameColour) + left + inside + kFrameColour + right + kLineEnd;
}

std::string ansi_bulletin(const ScoreTable& table, std::string_view title) {
  title = title.substr(0, kInside);
  size_t margin = (kInside - title.size()) / 2;
  std::string heading = std::string(kHeadingColour) + std::string(margin, ' ') + std::string(title) +
                        std::string(kInside - margin - title.size(), ' ');
  std::string text = std::string(kNormal) + framed(kTopLeft, std::string(kInside, kDoubleAcross), kTopRight);
  text += framed(kDoubleDown, heading, kDoubleDown);
  text += framed(kJoinLeft, std::string(kRuleColour) + std::string(kInside, kSingleAcross), kJoinRight);
  for (int n = 1; n <= kPlaces; ++n)
    text += framed(kDoubleDown,
                   std::string(" ") + kLabelColour + place_label(n) + kRecordColour + shown_record(table[n]) + " ",
                   kDoubleDown);
  text += framed(kBottomLeft, std::string(kInside, kDoubleAcross), kBottomRight);
  return text + kNormal;
}

bool ends_with_ans(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail;
  for (char c : path.substr(path.size() - 4)) tail += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".ANS";
}

}  // namespace

BulletinForm bulletin_form_for(std::string_view path) {
  return ends_with_ans(path) ? BulletinForm::Ansi : BulletinForm::Plain;
}

ScoreTable score_table_from_bytes(std::string_view bytes) {
  std::string all(bytes.substr(0, kRecord * kPlaces));
  all.resize(kRecord * kPlaces, ' ');
  ScoreTable table;
  for (int n = 1; n <= kPlaces; ++n) {
    std::string record = all.substr((n - 1) * kRecord, kRecord);
    // A name written padded with NULs (by an older door) is the same name
    // padded with blanks: it shows so, and is found so.
    record.replace(0, kNameWidth, nuls_as_blanks(std::string_view(record).substr(0, kNameWidth)));
    table[n] = record;
  }
  return table;
}

std::string league_heading(std::string_view league_name) {
  // The name as DALVANE.INI gives it; a control byte in it is no sequence
  // for the caller's terminal.
  std::string name(league_name.substr(0, 32));
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "==== " + name + " LEAGUE TOP TEN ====";
}

std::string score_bulletin(const ScoreTable& table, BulletinForm form, std::string_view heading) {
  return form == BulletinForm::Ansi ? ansi_bulletin(table, heading) : plain_bulletin(table, heading);
}

namespace {

std::string bulletin_full_path() {
  const std::string& path = game().bulletin_path;
  return path[0] == '/' ? path : session().home_dir + path;
}

// TROVELL/BULLETIN.SEQ, beside the score file: the sequence of the table
// (raised by every write of it, under the table's lock) and the sequence of
// the table the bulletin shows, each as 20 digits and CR LF. Its own lock is
// the bulletin's: whoever holds it writes the bulletin.
constexpr int64_t kTableSequenceAt = 0;
constexpr int64_t kShownSequenceAt = 22;
constexpr size_t kSequenceDigits = 20;

std::string sequence_path() { return session().home_dir + "TROVELL/BULLETIN.SEQ"; }

uint64_t read_sequence(int number, int64_t at) {
  std::string text = hw::file_read_at(number, at, kSequenceDigits);
  uint64_t value = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') value = value * 10 + static_cast<uint64_t>(c - '0');
  return value;
}

void write_sequence(int number, int64_t at, uint64_t value) {
  std::string digits = std::to_string(value);
  hw::file_write_at(number, at, std::string(kSequenceDigits - digits.size(), '0') + digits + kLineEnd);
}

// Every node that writes the table opens the sequence read-write: one made
// by the sysop trying the door as root must be the board's user's, as the
// table is, or the next caller's score could not be kept.
void open_sequence_file(int number) {
  bool made = hw::running_as_root() && !hw::owner_of(sequence_path());
  hw::file_open(number, sequence_path(), hw::FileMode::Random);
  if (made) hw::give_to_directory_owner(sequence_path());
}

class SequenceFile {
 public:
  SequenceFile() : number_(hw::free_file_number()), owned_(true) { open_sequence_file(number_); }
  // The one the table's write opened already: this process's lock on the
  // file lives only as long as none of its descriptors of it is closed.
  explicit SequenceFile(int open_number) : number_(open_number), owned_(false) {}
  ~SequenceFile() {
    if (owned_) hw::file_close(number_);
  }
  SequenceFile(const SequenceFile&) = delete;
  SequenceFile& operator=(const SequenceFile&) = delete;

  int number() const { return number_; }
  uint64_t read(int64_t at) const { return read_sequence(number_, at); }
  void write(int64_t at, uint64_t value) const { write_sequence(number_, at, value); }

 private:
  int number_;
  bool owned_;
};

// The table and its sequence as they are now, read together under the
// table's shared lock, so that the one always belongs to the other. The
// sequence file is the one already open: closing another descriptor of it
// would let go of this process's lock on it.
TableCopy table_now(const SequenceFile& sequences) {
  TableCopy copy;
  int n = hw::free_file_number();
  hw::file_open(n, score_path(), hw::FileMode::Binary);
  try {
    hw::FileLock lock(n, false);
    copy.table = score_table_from_bytes(hw::file_read_at(n, 0, kRecord * kPlaces));
    copy.sequence = sequences.read(kTableSequenceAt);
  } catch (...) {
    hw::file_close(n);
    throw;
  }
  hw::file_close(n);
  return copy;
}

// Why a bulletin could not be put in place, for the sysop.
std::string why_not(const RunTimeError& e, const std::string& path) {
  if (e.detail != path) return e.detail;
  switch (e.number) {
    case errors::kPermissionDenied:
      return path + ": the door's user may not write it there (a directory it cannot write, or another "
                    "user's file in a directory where only a file's owner may replace it)";
    case errors::kPathNotFound: return path + ": its directory is missing";
    case errors::kDiskFull: return path + ": the disk is full";
    default: return path + ": error " + std::to_string(e.number);
  }
}

// False, with a note for the sysop, when it cannot be written: the table is
// what counts, and no caller is cut off for a board's bulletin.
bool replace_bulletin(const ScoreTable& table) {
  std::string path = bulletin_full_path();
  try {
    hw::file_replace_atomically(path, score_bulletin(table, bulletin_form_for(path)), hw::Owner::Door);
    return true;
  } catch (const RunTimeError& e) {
    note_for_sysop("the bulletin was not written: " + why_not(e, path));
    return false;
  }
}

// Holding the bulletin's lock: writes the copy unless the bulletin shows a
// newer table already, then goes on with any table that came meanwhile.
// The sequence of the table the bulletin shows at the end.
uint64_t write_while_holding(const SequenceFile& sequences, TableCopy copy) {
  for (;;) {
    uint64_t shown = sequences.read(kShownSequenceAt);
    if (copy.sequence > shown) {
      if (!replace_bulletin(copy.table)) return UINT64_MAX;
      sequences.write(kShownSequenceAt, copy.sequence);
      shown = copy.sequence;
    }
    TableCopy now = table_now(sequences);
    if (now.sequence <= shown) return shown;
    copy = now;
  }
}

}  // namespace

TableSequence::TableSequence() {
  if (game().bulletin_path.empty()) return;
  number_ = hw::free_file_number();
  open_sequence_file(number_);
}

TableSequence::~TableSequence() {
  if (number_ != 0) hw::file_close(number_);
}

uint64_t TableSequence::raise() {
  if (number_ == 0) return 0;
  uint64_t next = read_sequence(number_, kTableSequenceAt) + 1;
  write_sequence(number_, kTableSequenceAt, next);
  return next;
}

// One node writes the bulletin at a time, and nobody waits for it: a node
// that finds the lock taken leaves its table to the holder, which looks at
// the table again before it lets go and once more after, so the newest table
// is always the one written last.
void write_score_bulletin(const TableCopy& copy, const TableSequence& sequence) {
  if (game().bulletin_path.empty() || sequence.number() == 0) return;
  try {
    SequenceFile sequences(sequence.number());
    TableCopy next = copy;
    for (;;) {
      uint64_t shown;
      {
        hw::FileLock lock(sequences.number(), true, hw::FileLock::IfFree{});
        if (!lock.held()) return;
        shown = write_while_holding(sequences, next);
      }
      if (shown == UINT64_MAX) return;
      next = table_now(sequences);
      if (next.sequence <= shown) return;
    }
  } catch (const RunTimeError&) {
  }
}

// A node killed between the table's write and the bulletin's rename leaves
// the bulletin behind the table (and its temporary file): the next start
// puts it right. A bulletin older than the table (one changed while the
// bulletin was off, or by hand) is written again too.
void refresh_score_bulletin() {
  if (game().bulletin_path.empty()) return;
  try {
    SequenceFile sequences;
    // A node writing the bulletin now writes the newest table: no start
    // waits for its sync.
    hw::FileLock lock(sequences.number(), true, hw::FileLock::IfFree{});
    if (!lock.held()) return;
    std::string path = bulletin_full_path();
    hw::file_remove_stale_replacements(path, kStaleTemporarySeconds);
    TableCopy now = table_now(sequences);
    uint64_t shown = sequences.read(kShownSequenceAt);
    double made = hw::file_modified_seconds(path);
    bool behind = shown < now.sequence || made < 0 || made < hw::file_modified_seconds(score_path());
    if (behind && replace_bulletin(now.table)) sequences.write(kShownSequenceAt, std::max(shown, now.sequence));
  } catch (const RunTimeError&) {
  }
}
