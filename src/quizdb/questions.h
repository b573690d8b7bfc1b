// The question file: a plain sequence of 101-byte records, numbered from 1.
//   offset 0   30 character  plain text
//   offset 30  25 actor      stored form (see encode)
//   offset 55  45 title      stored form
//   offset 100  1 work_type  M movie, R radio, S stage, T television
// The two answers are stored shifted so that a text viewer does not show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kRecordLength = 101;
constexpr int kCharacterWidth = 30;
constexpr int kActorWidth = 25;
constexpr int kTitleWidth = 45;
constexpr int kQuestionFile = 1;  // the file number it is open as

struct QuestionRecord {
  std::string character = std::string(kCharacterWidth, ' ');
  std::string actor = std::string(kActorWidth, ' ');
  std::string title = std::string(kTitleWidth, ' ');
  std::string work_type = " ";
};

// On the record the game holds in question_record.
void encode();
void decode();

// The same on any record: the door's tools share the codec.
void encode_record(QuestionRecord& record);
void decode_record(QuestionRecord& record);  // a code outside 0-255 is error 5

std::string record_bytes(const QuestionRecord& record);
QuestionRecord record_from_bytes(std::string_view bytes);
void record_from_bytes(std::string_view bytes, QuestionRecord& record);
std::string pad(std::string_view text, size_t width);

// Working on the open question file (file number kQuestionFile). The quiz
// only reads it, so a sysop may keep it read-only; the editor writes.
enum class QuestionAccess { Read, Write };
void open_question_file(const std::string& path, QuestionAccess access);
// The file opened last, opened again for writing (the editor, once it has
// let its user in). Run-time error 70 when its user may not write it.
void reopen_question_file_for_writing();
std::string question_file_path();
int16_t count_questions();                 // whole records in the file now
void read_question(int n);                 // record n into question_record, stored form
void write_question(int n);                // question_record as record n
int16_t append_question();                 // question_record after the last whole record

// A listing's records (the editor's search), read many at a time: one read
// and one shared lock for a whole batch, not for each record. A batch holds
// what the file held when it was read; the listing starts a new one after
// each prompt, so what it shows is never older than the user's last answer,
// and records another node appends meanwhile show as they did one by one.
class QuestionBatch {
 public:
  // Record n into question_record, stored form, as read_question does.
  void read(int n);
  // Read afresh from the next record on (after a prompt).
  void forget() { held_ = 0; }

 private:
  void refill(int n);  // a batch from record n on

  int first_ = 0;  // the record number of the batch's first record
  int held_ = 0;   // whole records held
  std::string bytes_;
};
