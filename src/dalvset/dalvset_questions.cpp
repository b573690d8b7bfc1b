#include "dalvset/dalvset_questions.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>

#include "dalvset/dalvset_cli.h"
#include "dalvset/dalvset_door.h"
#include "door/numbers.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "quizdb/question_csv.h"

namespace {

constexpr const char* kExportHelp =
    R"(Usage: dalvset [--dir DIR] export [--output FILE]

Writes the question file as CSV, in the form import reads: a file exported
and imported again with --replace gives the same question file, and a CSV
that import took gives back the same bytes. Damaged records are left out and
named, and the exit status is then 1.

Options:
  -o, --output FILE   write to FILE instead of standard output
)";

constexpr const char* kListHelp =
    R"(Usage: dalvset [--dir DIR] list

Shows every question with its record number (the number the door's editor
uses), its category, the character, the actor and the title, and counts the
questions of each category. Damaged records are named; the exit status is
then 1.
)";

constexpr const char* kCheckHelp =
    R"(Usage: dalvset [--dir DIR] check [--strict]

Decodes every record of the question file and names by record number each
one that is damaged (an answer that does not decode to printable text, or a
character name that is not printable), and a trailing partial record. Prints
the count. The exit status is 0 only when the file is sound.

It also warns of a character name that stands in more than one question,
with their record numbers: the quiz shows the player only the name and the
category, so such a prompt has more than one right answer. A warning leaves
the exit status as it is.

Options:
  --strict            a shared character name is a fault too (exit status 1)
)";

bool printable(unsigned char c) { return c >= 32 && c <= 126; }

// The first code outside the printable range, as "code N at position P".
std::string unprintable_in(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (!printable(static_cast<unsigned char>(text[i])))
      return "code " + std::to_string(static_cast<unsigned char>(text[i])) + " at position " + std::to_string(i + 1);
  return {};
}

std::vector<SharedName> shared_character_names(const DecodedFile& file) {
  std::map<std::string, std::vector<int>> by_name;
  for (size_t i = 0; i < file.records.size(); ++i)
    by_name[trim_right(file.records[i].character)].push_back(file.numbers[i]);
  std::vector<SharedName> shared;
  for (auto& [name, numbers] : by_name)
    if (numbers.size() > 1) shared.push_back({name, numbers});
  std::sort(shared.begin(), shared.end(),
            [](const SharedName& a, const SharedName& b) { return a.numbers[0] < b.numbers[0]; });
  return shared;
}

// "3 and 7", "3, 7 and 12".
std::string numbers_text(const std::vector<int>& numbers) {
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

void report_shared(const QuestionFileReport& report, bool strict, std::ostream& out) {
  for (const SharedName& s : report.shared)
    out << (strict ? "" : "warning: ") << "records " << numbers_text(s.numbers) << " share the character name "
        << s.character << ": the player cannot tell which answer is asked for\n";
}

// The faults found, as "2 damaged records, a partial record"; empty when none.
std::string faults_text(const QuestionFileReport& report, bool strict) {
  std::vector<std::string> parts;
  if (!report.damaged.empty())
    parts.push_back(plural(static_cast<long>(report.damaged.size()), "damaged record", "damaged records"));
  if (report.extra_bytes != 0) parts.push_back("a partial record");
  if (strict && !report.shared.empty())
    parts.push_back(plural(static_cast<long>(report.shared.size()), "shared character name", "shared character names"));
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

}  // namespace

std::string decode_checked(QuestionRecord& r) {
  if (std::string bad = unprintable_in(trim_right(r.character)); !bad.empty())
    return "the character name holds " + bad + ", outside the printable range 32 to 126";
  if (!printable(static_cast<unsigned char>(r.work_type[0])))
    return "the category holds code " + std::to_string(static_cast<unsigned char>(r.work_type[0]));
  try {
    decode_record(r);
  } catch (const RunTimeError&) {
    return "an answer decodes to a code outside 0 to 255";
  }
  if (std::string bad = unprintable_in(trim_right(r.actor)); !bad.empty())
    return "the actor decodes to " + bad + ", outside the printable range 32 to 126";
  if (std::string bad = unprintable_in(trim_right(r.title)); !bad.empty())
    return "the title decodes to " + bad + ", outside the printable range 32 to 126";
  return {};
}

DecodedFile decode_file(std::string_view bytes) {
  DecodedFile out;
  out.report.records = static_cast<int>(bytes.size() / kRecordLength);
  out.report.extra_bytes = static_cast<int>(bytes.size() % kRecordLength);
  for (int n = 1; n <= out.report.records; ++n) {
    QuestionRecord r = record_from_bytes(bytes.substr(static_cast<size_t>(n - 1) * kRecordLength, kRecordLength));
    std::string problem = decode_checked(r);
    if (!problem.empty()) {
      out.report.damaged.push_back({n, problem});
      continue;
    }
    out.records.push_back(r);
    out.numbers.push_back(n);
  }
  return out;
}

QuestionFileReport check_question_bytes(std::string_view bytes) {
  DecodedFile file = decode_file(bytes);
  file.report.shared = shared_character_names(file);
  return file.report;
}

std::string encoded_file(const std::vector<QuestionRecord>& plain) {
  std::string bytes;
  bytes.reserve(plain.size() * kRecordLength);
  for (QuestionRecord r : plain) {
    encode_record(r);
    bytes += record_bytes(r);
  }
  return bytes;
}

bool read_question_file(const std::string& door_dir, std::string& bytes, std::ostream& err) {
  std::string path = question_path(door_dir);
  if (!hw::file_readable(path)) {
    err << "dalvset: no question file at " << path
        << "\n  Is DALVANE (or --dir) right? dalvset init DIR makes a door directory.\n";
    return false;
  }
  return read_shared_file(path, bytes, err);
}

void report_damage(const QuestionFileReport& report, std::ostream& err) {
  for (const DamagedRecord& d : report.damaged) err << "record " << d.number << " is damaged: " << d.problem << "\n";
}

int dalvset_export(const std::string& door_dir, const std::string& output_path, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!read_question_file(door_dir, bytes, err)) return 1;
  DecodedFile file = decode_file(bytes);
  std::string csv = question_csv(file.records);
  if (output_path.empty()) {
    out << csv;
  } else {
    // The answers in plain text: never into a link, a FIFO or another
    // user's file left at the path.
    try {
      hw::file_write_whole(output_path, csv, hw::Owner::Door);
    } catch (const RunTimeError& e) {
      err << "dalvset: cannot write " << output_path << ": " << failure_text(e) << "\n";
      return 1;
    }
  }
  if (file.report.damaged.empty()) return 0;
  report_damage(file.report, err);
  err << "dalvset: "
      << plural(static_cast<long>(file.report.damaged.size()), "damaged record was", "damaged records were")
      << " left out of the export\n";
  return 1;
}

int dalvset_list(const std::string& door_dir, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!read_question_file(door_dir, bytes, err)) return 1;
  DecodedFile file = decode_file(bytes);
  char line[160];
  std::snprintf(line, sizeof line, "%6s  %s  %-30s  %-25s  %s\n", "Record", "Cat", "Character", "Actor", "Title");
  out << line;
  std::map<char, int> per_category;
  size_t next_damaged = 0;
  size_t next_sound = 0;
  for (int n = 1; n <= file.report.records; ++n) {
    if (next_sound < file.numbers.size() && file.numbers[next_sound] == n) {
      const QuestionRecord& r = file.records[next_sound++];
      std::snprintf(line, sizeof line, "%6d   %c   %-30s  %-25s  %s\n", n, r.work_type[0], r.character.c_str(),
                    trim_right(r.actor).c_str(), trim_right(r.title).c_str());
      out << line;
      ++per_category[r.work_type[0]];
    } else {
      out << std::string(6 - std::min<size_t>(6, std::to_string(n).size()), ' ') << n
          << "  damaged: " << file.report.damaged[next_damaged++].problem << "\n";
    }
  }
  out << "\n" << plural(static_cast<long>(file.records.size()), "question", "questions");
  const std::pair<char, const char*> names[] = {{'M', "movie"}, {'R', "radio"}, {'S', "stage"}, {'T', "television"}};
  const char* sep = ": ";
  for (auto [letter, name] : names) {
    out << sep << per_category[letter] << " " << name;
    sep = ", ";
  }
  int other = static_cast<int>(file.records.size()) - per_category['M'] - per_category['R'] - per_category['S'] -
              per_category['T'];
  if (other > 0) out << ", " << other << " without a category";
  out << ".\n";
  if (file.report.damaged.empty()) return 0;
  err << "dalvset: " << plural(static_cast<long>(file.report.damaged.size()), "damaged record", "damaged records")
      << "; dalvset check tells more\n";
  return 1;
}

int dalvset_check(const std::string& door_dir, bool strict, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!read_question_file(door_dir, bytes, err)) return 1;
  QuestionFileReport report = check_question_bytes(bytes);
  std::string path = question_path(door_dir);
  out << path << ": " << plural(report.records, "record", "records") << "\n";
  report_damage(report, out);
  if (report.extra_bytes != 0)
    out << "a partial record of " << plural(report.extra_bytes, "byte", "bytes") << " follows record " << report.records
        << ": the door does not read it, and the next question added is written over it\n";
  report_shared(report, strict, out);
  if (std::string faults = faults_text(report, strict); !faults.empty()) {
    out << "not sound: " << faults << "\n";
    return 1;
  }
  out << "sound";
  if (!report.shared.empty())
    out << ", but " << plural(static_cast<long>(report.shared.size()), "character name is", "character names are")
        << " shared (--strict makes that a fault)";
  out << "\n";
  return 0;
}

int export_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs p = parse_args(args, flags_with({{"--output", "-o", true}}));
  if (p.has("--help")) return shown(out, kExportHelp);
  expect_words(p, 0, "dalvset export [--output FILE]");
  std::string dir;
  if (!find_door_dir(p, dir, err)) return 1;
  return dalvset_export(dir, text_flag(p, "--output", ""), out, err);
}

int list_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs p = parse_args(args, flags_with());
  if (p.has("--help")) return shown(out, kListHelp);
  expect_words(p, 0, "dalvset list");
  std::string dir;
  if (!find_door_dir(p, dir, err)) return 1;
  return dalvset_list(dir, out, err);
}

int check_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs p = parse_args(args, flags_with({{"--strict", nullptr, false}}));
  if (p.has("--help")) return shown(out, kCheckHelp);
  expect_words(p, 0, "dalvset check [--strict]");
  std::string dir;
  if (!find_door_dir(p, dir, err)) return 1;
  return dalvset_check(dir, p.has("--strict"), out, err);
}
