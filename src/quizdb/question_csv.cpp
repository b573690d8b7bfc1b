#include "quizdb/question_csv.h"

#include <map>

#include "door/numbers.h"

namespace {

constexpr std::string_view kHeader = "character,actor,title,category";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The characters the colour markup takes as codes: the seven colours, and the
// backslash of black on white. The markup's prefixes % and * only act in front
// of one of these, so with these refused they stay ordinary text (M*A*S*H).
constexpr std::string_view kMarkup = "~`@^|{}\\";

struct Split {
  std::vector<std::string> fields;
  std::string fault;  // empty when the line splits cleanly
};

// One CSV line; a field in double quotes may hold commas, and "" for ".
Split split_csv(std::string_view line) {
  Split out;
  std::string field;
  bool quoted = false, closed = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
        closed = true;
      } else {
        field.push_back(c);
      }
    } else if (c == ',') {
      out.fields.push_back(field);
      field.clear();
      closed = false;
    } else if (closed) {
      out.fault = "has text after the closing quote of field " + std::to_string(out.fields.size() + 1);
      return out;
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else {
      field.push_back(c);
    }
  }
  if (quoted) out.fault = "has a quoted field that is not closed";
  out.fields.push_back(field);
  return out;
}

std::string csv_field(const std::string& value) {
  if (value.find_first_of(",\"") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

std::string describe(unsigned char c) {
  if (c >= 32 && c <= 126) return std::string("'") + static_cast<char>(c) + "'";
  return "code " + std::to_string(c);
}

class RowChecker {
 public:
  RowChecker(CsvQuestions& out, int line) : out_(out), line_(line), faults_before_(out.faults.size()) {}

  // Folds the letters as the door's input does; trailing blanks go, as the
  // door never keeps them.
  std::string text_field(const char* name, const std::string& raw, size_t width) {
    std::string value = trim_right(to_upper(raw));
    if (value.empty()) {
      fault(name, "is empty");
      return value;
    }
    if (value[0] == ' ') fault(name, "begins with a blank, which the player would have to type");
    if (std::string why = field_text_fault(value); !why.empty()) fault(name, why);
    if (value.size() > width)
      fault(name, "is " + std::to_string(value.size()) + " characters long; at most " + std::to_string(width) + " fit");
    return value;
  }

  std::string category(const std::string& raw) {
    std::string value = to_upper(raw);
    if (value.size() != 1 || std::string_view("MRST").find(value[0]) == std::string_view::npos)
      fault("category", "is \"" + raw + "\"; it must be M (movie), R (radio), S (stage) or T (television)");
    return value;
  }

  void fault(const char* field, const std::string& message) { out_.faults.push_back({line_, field, message}); }
  bool clean() const { return out_.faults.size() == faults_before_; }

 private:
  CsvQuestions& out_;
  int line_;
  size_t faults_before_;
};

}  // namespace

std::string field_text_fault(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    std::string at = " at position " + std::to_string(i + 1);
    if (c < 32 || c > 126)
      return "holds " + describe(c) + at +
             ": only plain ASCII letters, digits, blanks and punctuation (codes 32 to 126) can be stored and typed";
    if (kMarkup.find(static_cast<char>(c)) != std::string_view::npos)
      return "holds " + describe(c) + at +
             ", which the door's colour markup would show as a colour change, not as the character";
  }
  return {};
}

std::string question_key(const QuestionRecord& r) { return trim_right(r.character) + "\n" + trim_right(r.title); }

CsvQuestions parse_question_csv(std::string_view text) {
  CsvQuestions out;
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());  // spreadsheets write one
  std::map<std::string, int> seen;                                           // question key -> its line
  size_t pos = 0;
  int line_no = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_no == 1) {
      if (to_upper(line) != to_upper(kHeader))
        out.faults.push_back({1, "row", "must be the header " + std::string(kHeader)});
      continue;
    }
    if (line.empty()) continue;
    Split split = split_csv(line);
    if (!split.fault.empty()) {
      out.faults.push_back({line_no, "row", split.fault});
      continue;
    }
    if (split.fields.size() != 4) {
      out.faults.push_back({line_no, "row",
                            "has " + std::to_string(split.fields.size()) +
                                " fields; a question has four: character,actor,title,category"});
      continue;
    }
    RowChecker row(out, line_no);
    QuestionRecord r;
    r.character = pad(row.text_field("character", split.fields[0], kCharacterWidth), kCharacterWidth);
    r.actor = pad(row.text_field("actor", split.fields[1], kActorWidth), kActorWidth);
    r.title = pad(row.text_field("title", split.fields[2], kTitleTypedWidth), kTitleWidth);
    r.work_type = row.category(split.fields[3]);
    if (!row.clean()) continue;
    auto [at, fresh] = seen.emplace(question_key(r), line_no);
    if (!fresh) {
      row.fault("row", "repeats the character and title of line " + std::to_string(at->second));
      continue;
    }
    out.records.push_back(r);
    out.lines.push_back(line_no);
  }
  if (line_no == 0) out.faults.push_back({1, "row", "must be the header " + std::string(kHeader)});
  return out;
}

std::string question_csv(const std::vector<QuestionRecord>& records) {
  std::string out = std::string(kHeader) + "\n";
  for (const QuestionRecord& r : records)
    out += csv_field(trim_right(r.character)) + "," + csv_field(trim_right(r.actor)) + "," +
           csv_field(trim_right(r.title)) + "," + csv_field(trim_right(r.work_type)) + "\n";
  return out;
}
