#include "quizdb/question_csv.h"

#include "door/numbers.h"

namespace {

constexpr const char* kHeader = "character,actor,title,category";

// Splits one CSV line; a field in double quotes may hold commas and "" for ".
bool split_csv(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  bool quoted = false, was_quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && field.empty() && !was_quoted) {
      quoted = was_quoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
      was_quoted = false;
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(field);
  return !quoted;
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

void check_field(CsvQuestions& out, int line, const char* name, std::string& value, size_t width) {
  value = to_upper(value);
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) {
      out.faults.push_back({line, name, "holds a character that cannot be stored"});
      return;
    }
  }
  if (value.size() > width)
    out.faults.push_back({line, name, "is longer than " + std::to_string(width) + " characters"});
}

}  // namespace

CsvQuestions parse_question_csv(const std::string& text) {
  CsvQuestions out;
  size_t pos = 0;
  int line_no = 0;
  std::vector<std::string> fields;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line_no == 1) {
      if (line != kHeader) out.faults.push_back({1, "row", std::string("the header must be ") + kHeader});
      continue;
    }
    if (line.empty()) continue;
    if (!split_csv(line, fields) || fields.size() != 4) {
      out.faults.push_back({line_no, "row", "must have four fields"});
      continue;
    }
    size_t before = out.faults.size();
    check_field(out, line_no, "character", fields[0], kCharacterWidth);
    check_field(out, line_no, "actor", fields[1], kActorWidth);
    check_field(out, line_no, "title", fields[2], 40);
    fields[3] = to_upper(fields[3]);
    if (fields[3].size() != 1 || std::string("MRST").find(fields[3]) == std::string::npos)
      out.faults.push_back({line_no, "category", "must be M, R, S or T"});
    if (trim_right(fields[0]).empty()) out.faults.push_back({line_no, "character", "is empty"});
    if (out.faults.size() != before) continue;
    QuestionRecord r;
    r.character = pad(fields[0], kCharacterWidth);
    r.actor = pad(fields[1], kActorWidth);
    r.title = pad(fields[2], kTitleWidth);
    r.work_type = fields[3];
    out.records.push_back(r);
  }
  if (line_no == 0) out.faults.push_back({1, "row", std::string("the header must be ") + kHeader});
  return out;
}

std::string question_csv(const std::vector<QuestionRecord>& records) {
  std::string out = std::string(kHeader) + "\n";
  for (const QuestionRecord& r : records)
    out += csv_field(trim_right(r.character)) + "," + csv_field(trim_right(r.actor)) + "," +
           csv_field(trim_right(r.title)) + "," + csv_field(trim_right(r.work_type)) + "\n";
  return out;
}
