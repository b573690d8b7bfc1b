// Questions as CSV text (character,actor,title,category), the readable form
// the starter set is kept in and the sysop's tools import and export. Used by
// dalvset and by the build step that encodes the sample question file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quizdb/questions.h"

constexpr int kTitleTypedWidth = 40;  // the editor's limit; the field holds 45

struct CsvFault {
  int line;
  std::string field;  // "character", "actor", "title", "category" or "row"
  std::string message;
};

struct CsvQuestions {
  std::vector<QuestionRecord> records;  // plain form
  std::vector<int> lines;               // the CSV line of each record
  std::vector<CsvFault> faults;
};

// Checks every row: widths 30, 25 and 40; characters a caller can type (letters
// folded to upper case) that the colour markup leaves alone; category M, R, S
// or T; no character and title twice.
CsvQuestions parse_question_csv(std::string_view text);
// The CSV a set of plain records reads back from: parsing it gives them again,
// and for a file this wrote, writing what it parses to gives the same bytes.
std::string question_csv(const std::vector<QuestionRecord>& plain_records);

// Why the text cannot be a question field, or empty when it can.
std::string field_text_fault(std::string_view text);

// The key under which two questions are the same question.
std::string question_key(const QuestionRecord& plain);

// The starter set, data/questions.csv as it was built into the program.
std::string_view starter_question_csv();
