// dalvset import: the questions of a CSV file into the question file, as
// named steps: read the CSV, parse and check every row, lock the question
// file as the door's nodes do, leave out what is there already, write, and
// report.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>

#include "dalvset/dalvset_cli.h"
#include "dalvset/dalvset_door.h"
#include "dalvset/dalvset_questions.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "door/numbers.h"
#include "quizdb/question_csv.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMostQuestions = INT16_MAX;  // the door counts its questions in 16 bits

constexpr const char* kImportHelp =
    R"(Usage: dalvset [--dir DIR] import FILE [--replace]

Adds the questions of FILE (a CSV file; - reads standard input) after the last
whole record of the question file, under the lock the door's nodes use, so a
board may stay up meanwhile; running nodes ask the new questions from their
next start. --replace puts them in place of every question there was.

FILE starts with the header line character,actor,title,category and has one
question a line: the character's name (at most 30 characters), the actor who
played the role (25), the title of the work (40) and the category: M movie,
R radio, S stage or T television. A field holding a comma or a double quote
goes in double quotes, with the quote doubled. Letters are taken in upper
case, as the door takes what a caller types; only plain ASCII can be stored,
and not ~ ` @ ^ | { } \, which the door would show as colour changes.

A row the same in all four fields as a question already in the file is left
out and counted, so an import that was cut short (a kill, a crash) is
finished by running it again. A character and title already in the file with
another actor or category, or twice in FILE, are refused.

Every row is checked first: when any is faulty, each fault is named by line
and field and nothing is written. When a write fails (a full disk, a limit on
the file's size) the file is cut back to what it was, and the reason is told.

Options:
  --replace           replace the questions instead of adding to them
)";

struct Import {
  std::string door_dir;
  std::string path;    // the question file
  std::string source;  // the CSV's name, for the messages
  CsvQuestions rows;
  std::ostream& out;
  std::ostream& err;
};

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Read: the whole CSV, from a file or standard input.
bool read_csv(const std::string& csv_path, std::string& text, std::ostream& err) {
  std::ostringstream buffer;
  if (csv_path == "-") {
    buffer << std::cin.rdbuf();
  } else {
    std::ifstream in(csv_path, std::ios::binary);
    if (!in) {
      err << "dalvset: cannot read " << csv_path << ": " << errno_text(errno) << "\n";
      return false;
    }
    buffer << in.rdbuf();
  }
  text = buffer.str();
  return true;
}

int refuse(const Import& im, const std::vector<CsvFault>& faults) {
  for (const CsvFault& f : faults)
    im.err << im.source << ":" << f.line << ": " << (f.field == "row" ? "" : f.field + " ") << visible(f.message)
           << "\n";
  im.err << "dalvset: " << plural(static_cast<long>(faults.size()), "fault", "faults") << "; nothing was written to "
         << im.path << "\n";
  return 1;
}

// Check: rows that would make a question file the door cannot count.
bool within_the_count(const Import& im, long total, const char* are) {
  if (total <= kMostQuestions) return true;
  im.err << "dalvset: " << total << " questions " << are << " more than the door can count (" << kMostQuestions
         << "); nothing was written\n";
  return false;
}

bool door_directory_there(const Import& im) {
  std::error_code ec;
  if (fs::is_directory(door_subdirectory(im.door_dir), ec)) return true;
  im.err << "dalvset: no directory " << door_subdirectory(im.door_dir) << "\n"
         << "  Is DALVANE (or --dir) right? dalvset init DIR makes a door directory.\n";
  return false;
}

// Deduplicate: a row the same in all four fields as a question in the file
// is there already (a rerun of an import that was cut short); a row with the
// character and title of a question there but another answer clashes.
struct Additions {
  std::vector<QuestionRecord> fresh;  // to be written, in the CSV's order
  int already_there = 0;
  std::vector<CsvFault> clashes;
};

bool same_question(const QuestionRecord& a, const QuestionRecord& b) {
  return trim_right(a.character) == trim_right(b.character) && trim_right(a.actor) == trim_right(b.actor) &&
         trim_right(a.title) == trim_right(b.title) && a.work_type == b.work_type;
}

Additions sort_rows(const Import& im, const DecodedFile& existing) {
  std::map<std::string, size_t> present;  // question key -> index into existing
  for (size_t i = 0; i < existing.records.size(); ++i) present.emplace(question_key(existing.records[i]), i);
  Additions a;
  for (size_t i = 0; i < im.rows.records.size(); ++i) {
    const QuestionRecord& row = im.rows.records[i];
    auto it = present.find(question_key(row));
    if (it == present.end()) {
      a.fresh.push_back(row);
    } else if (same_question(row, existing.records[it->second])) {
      ++a.already_there;
    } else {
      a.clashes.push_back({im.rows.lines[i], "row",
                           "this character and title are in the question file already, as record " +
                               std::to_string(existing.numbers[it->second]) + ", with another actor or category"});
    }
  }
  return a;
}

// Write, for --replace: the new file in place of the old at once.
int replace_questions(const Import& im, const DecodedFile& existing) {
  if (!within_the_count(im, static_cast<long>(im.rows.records.size()), "are")) return 1;
  try {
    hw::file_replace_atomically(im.path, encoded_file(im.rows.records));
  } catch (const RunTimeError& e) {
    im.err << "dalvset: cannot write " << im.path << ": " << failure_text(e) << "; it was left as it was\n";
    return 1;
  }
  im.out << "Replaced the " << plural(existing.report.records, "question", "questions") << " of " << im.path
         << " with " << plural(static_cast<long>(im.rows.records.size()), "question", "questions") << " from "
         << im.source << ".\n";
  return 0;
}

// The file as the import found it, to be put back when a write fails: its
// length, and the partial record at its end that adding writes over.
struct FileBefore {
  int64_t length;
  int64_t whole;  // the bytes of its whole records
  std::string partial;
};

FileBefore file_before(const std::string& bytes) {
  int64_t whole = static_cast<int64_t>(bytes.size() / kRecordLength) * kRecordLength;
  return {static_cast<int64_t>(bytes.size()), whole, bytes.substr(static_cast<size_t>(whole))};
}

// Still under the lock, so no node has seen what was written meanwhile.
void cut_back(int file, const FileBefore& before) {
  hw::file_truncate(file, before.length);
  if (!before.partial.empty()) hw::file_write_at(file, before.whole, before.partial);
}

int write_failed(const Import& im, int file, const FileBefore& before, const RunTimeError& failure) {
  im.err << "dalvset: cannot write " << im.path << ": " << failure_text(failure);
  try {
    cut_back(file, before);
  } catch (const RunTimeError& e) {
    im.err << "; cutting it back to its " << plural(before.length, "byte", "bytes")
           << " from before the import failed too (" << failure_text(e)
           << "): dalvset check names what is damaged, and the same import run again finishes the job\n";
    return 1;
  }
  im.err << "; it was cut back to its " << plural(before.length, "byte", "bytes")
         << " from before the import, so nothing of " << im.source << " is in it\n";
  return 1;
}

void report_added(const Import& im, const DecodedFile& existing, const Additions& a) {
  long first = existing.report.records + 1, last = existing.report.records + static_cast<long>(a.fresh.size());
  if (a.fresh.empty())
    im.out << "Nothing to add to " << im.path << ": every question of " << im.source << " is there already.\n";
  else
    im.out << "Added " << plural(static_cast<long>(a.fresh.size()), "question", "questions") << " to " << im.path
           << " as record"
           << (first == last ? " " + std::to_string(first) : "s " + std::to_string(first) + " to " + std::to_string(last))
           << ".\n";
  if (a.already_there != 0 && !a.fresh.empty())
    im.out << "Left out " << a.already_there
           << " already there (the same character, actor, title and category as a question in the file).\n";
  if (existing.report.extra_bytes != 0)
    im.out << "The " << plural(existing.report.extra_bytes, "byte", "bytes") << " of a partial record after record "
           << existing.report.records << " were cut off.\n";
  if (!existing.report.damaged.empty()) im.out << "The file has damaged records; dalvset check names them.\n";
  if (!a.fresh.empty()) im.out << "Nodes running now ask them from their next start.\n";
}

// Write, adding: after the last whole record, as the door's editor adds, so
// a partial record left by a write cut short goes. A failed write leaves the
// file byte for byte as it was.
int add_questions(const Import& im, int file, const std::string& bytes, const DecodedFile& existing) {
  Additions a = sort_rows(im, existing);
  if (!a.clashes.empty()) return refuse(im, a.clashes);
  long last = existing.report.records + static_cast<long>(a.fresh.size());
  if (!within_the_count(im, last, "would be")) return 1;
  FileBefore before = file_before(bytes);
  try {
    if (a.fresh.empty() && !before.partial.empty())
      hw::file_truncate(file, before.whole);
    else if (!a.fresh.empty())
      hw::file_write_at(file, before.whole, encoded_file(a.fresh));
  } catch (const RunTimeError& e) {
    return write_failed(im, file, before, e);
  }
  report_added(im, existing, a);
  return 0;
}

// Lock: the door's nodes read and append under this lock; they wait while it
// is held, and never see half of what is written here.
int write_locked(const Import& im, bool replace) {
  try {
    NumberedFile f(im.path, hw::FileMode::Random);
    hw::FileLock lock(f.number(), true);
    std::string bytes = f.read_all();
    DecodedFile existing = decode_file(bytes);
    return replace ? replace_questions(im, existing) : add_questions(im, f.number(), bytes, existing);
  } catch (const RunTimeError& e) {
    im.err << "dalvset: cannot write " << im.path << ": " << failure_text(e) << "\n";
    return 1;
  }
}

}  // namespace

int dalvset_import(const std::string& door_dir, const std::string& csv_path, bool replace, std::ostream& out,
                   std::ostream& err) {
  std::string text;
  if (!read_csv(csv_path, text, err)) return 1;
  Import im{door_dir, question_path(door_dir), csv_path == "-" ? "(standard input)" : csv_path,
            parse_question_csv(text), out, err};
  if (!im.rows.faults.empty()) return refuse(im, im.rows.faults);
  if (im.rows.records.empty()) {
    err << "dalvset: " << im.source << " holds no questions; nothing was written\n";
    return 1;
  }
  if (!door_directory_there(im)) return 1;
  warn_if_not_owner(door_dir, err);
  return write_locked(im, replace);
}

int import_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs p = parse_args(args, flags_with({{"--replace", nullptr, false}}));
  if (p.has("--help")) return shown(out, kImportHelp);
  expect_words(p, 1, "dalvset import FILE [--replace]");
  std::string dir;
  if (!find_door_dir(p, dir, err)) return 1;
  return dalvset_import(dir, p.words[0], p.has("--replace"), out, err);
}
