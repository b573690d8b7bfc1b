// Questions as CSV text (character,actor,title,category), the readable form
// the starter set is kept in and the sysop's tools import and export.
#pragma once

#include <string>
#include <vector>

#include "quizdb/questions.h"

struct CsvFault {
  int line;
  std::string field;  // "character", "actor", "title", "category" or "row"
  std::string message;
};

struct CsvQuestions {
  std::vector<QuestionRecord> records;  // plain form
  std::vector<CsvFault> faults;
};

// Checks every row: widths 30, 25 and 40; characters a caller can type (letters
// folded to upper case); category M, R, S or T.
CsvQuestions parse_question_csv(const std::string& text);
std::string question_csv(const std::vector<QuestionRecord>& plain_records);
