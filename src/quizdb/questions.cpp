#include "quizdb/questions.h"

#include <algorithm>
#include <cstring>

#include "door/numbers.h"
#include "door/session.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "quizdb/game_state.h"

namespace {

// Shifts each character by its position (from 1) plus the other field's length.
std::string shifted(const std::string& text, int other_length, int direction) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    int code = static_cast<unsigned char>(text[i]) + direction * (static_cast<int>(i) + 1 + other_length);
    if (code < 0 || code > 255) throw RunTimeError{errors::kIllegalFunctionCall, "damaged question record"};
    out.push_back(static_cast<char>(code));
  }
  return out;
}

// The length without trailing blanks. A stored field is mostly its blank
// padding, which is stepped over eight blanks at a time.
size_t trimmed_length(std::string_view text) {
  constexpr char kEightBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  size_t end = text.size();
  while (end >= sizeof kEightBlanks && std::memcmp(text.data() + end - sizeof kEightBlanks, kEightBlanks, sizeof kEightBlanks) == 0)
    end -= sizeof kEightBlanks;
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}

// Decoding a field where it stands (a listing decodes every record it
// passes): its first `length` characters shifted back, then blanks to the
// field's width. A character that would fall below 0 is a damaged record.
// What follows `length` is blank already (it is the trimmed length), so a
// field read from the file, which has its width, is left at its size.
void shift_back(std::string& field, size_t length, size_t other_length, size_t width) {
  auto* p = reinterpret_cast<unsigned char*>(field.data());
  // A character shifted below 0 wraps round far above 255: one test of all
  // of them together after the loop, instead of one for each.
  size_t codes = 0;
  for (size_t i = 0; i < length; ++i) {
    size_t code = p[i] - (i + 1 + other_length);
    codes |= code;
    p[i] = static_cast<unsigned char>(code);
  }
  if (codes > 255) throw RunTimeError{errors::kIllegalFunctionCall, "damaged question record"};
  if (field.size() != width) {
    field.resize(length);
    field.resize(width, ' ');
  }
}

}  // namespace

std::string pad(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

void encode_record(QuestionRecord& r) {
  std::string title = trim_right(r.title), actor = trim_right(r.actor);
  std::string stored_actor = shifted(actor, static_cast<int>(title.size()), +1);
  r.actor = pad(stored_actor, kActorWidth);
  r.title = pad(shifted(title, static_cast<int>(stored_actor.size()), +1), kTitleWidth);
}

void decode_record(QuestionRecord& r) {
  size_t title = trimmed_length(r.title), actor = trimmed_length(r.actor);
  shift_back(r.actor, actor, title, kActorWidth);
  shift_back(r.title, title, actor, kTitleWidth);
}

void encode() {
  session().routine_name = "encode";
  encode_record(game().question_record);
}

void decode() {
  session().routine_name = "decode";
  decode_record(game().question_record);
}

std::string record_bytes(const QuestionRecord& r) {
  return pad(r.character, kCharacterWidth) + pad(r.actor, kActorWidth) + pad(r.title, kTitleWidth) +
         pad(r.work_type, 1);
}

QuestionRecord record_from_bytes(std::string_view bytes) {
  QuestionRecord r;
  record_from_bytes(bytes, r);
  return r;
}

namespace {

// A field into its own storage. A listing reads a record at every step, and
// the field has its width from the record before: the bytes are copied over
// the old ones, a copy of a known size, with nothing allocated or resized.
template <size_t Width>
void fill_field(std::string& field, std::string_view bytes, size_t at) {
  if (field.size() == Width && at + Width <= bytes.size()) {
    std::memcpy(field.data(), bytes.data() + at, Width);
    return;
  }
  std::string_view part = at < bytes.size() ? bytes.substr(at, Width) : std::string_view();
  field.assign(part);
  field.resize(Width, ' ');
}

}  // namespace

void record_from_bytes(std::string_view bytes, QuestionRecord& r) {
  fill_field<kCharacterWidth>(r.character, bytes, 0);
  fill_field<kActorWidth>(r.actor, bytes, 30);
  fill_field<kTitleWidth>(r.title, bytes, 55);
  fill_field<1>(r.work_type, bytes, 100);
}

void open_question_file(const std::string& path, QuestionAccess access) {
  session().routine_name = "open.question.file";
  quiz_state().opened_question_path = path;
  hw::file_open(kQuestionFile, path, access == QuestionAccess::Read ? hw::FileMode::RecordsReadOnly : hw::FileMode::Random);
}

void reopen_question_file_for_writing() {
  hw::file_close(kQuestionFile);
  hw::file_open(kQuestionFile, quiz_state().opened_question_path, hw::FileMode::Random);
}

std::string question_file_path() { return quiz_state().opened_question_path; }

int16_t count_questions() {
  int64_t records = hw::file_length(kQuestionFile) / kRecordLength;
  return static_cast<int16_t>(std::min<int64_t>(records, INT16_MAX));
}

void read_question(int n) {
  if (n < 1 || n > game().question_count) throw RunTimeError{errors::kBadRecordNumber, "record " + std::to_string(n)};
  std::string bytes;
  {
    // Another node may be appending: never decode a half-written record.
    hw::FileLock lock(kQuestionFile, false);
    bytes = hw::file_read_at(kQuestionFile, static_cast<int64_t>(n - 1) * kRecordLength, kRecordLength);
  }
  if (bytes.size() < kRecordLength) throw RunTimeError{errors::kInputPastEnd, "short record"};
  game().question_record = record_from_bytes(bytes);
}

namespace {

constexpr int kBatchRecords = 512;

void check_record_number(int n) {
  if (n < 1 || n > game().question_count) throw RunTimeError{errors::kBadRecordNumber, "record " + std::to_string(n)};
}

}  // namespace

void QuestionBatch::read(int n) {
  check_record_number(n);
  if (n < first_ || n >= first_ + held_) refill(n);
  record_from_bytes(std::string_view(bytes_).substr(static_cast<size_t>(n - first_) * kRecordLength, kRecordLength),
                    game().question_record);
}

// The storage is kept from batch to batch (all but the last have the same
// size): it is read over, not allocated and cleared again each time.
void QuestionBatch::refill(int n) {
  held_ = 0;  // until the read has succeeded
  int count = std::min(kBatchRecords, game().question_count - n + 1);
  bytes_.resize(static_cast<size_t>(count) * kRecordLength);
  size_t got = 0;
  {
    // Another node may be appending: never decode a half-written record.
    hw::FileLock lock(kQuestionFile, false);
    got = hw::file_read_into(kQuestionFile, static_cast<int64_t>(n - 1) * kRecordLength, bytes_.data(),
                             bytes_.size());
  }
  first_ = n;
  held_ = static_cast<int>(got / kRecordLength);
  if (held_ == 0) throw RunTimeError{errors::kInputPastEnd, "short record"};
}

void write_question(int n) {
  if (n < 1) throw RunTimeError{errors::kBadRecordNumber, "record " + std::to_string(n)};
  hw::FileLock lock(kQuestionFile, true);
  hw::file_write_at(kQuestionFile, static_cast<int64_t>(n - 1) * kRecordLength, record_bytes(game().question_record));
}

int16_t append_question() {
  hw::FileLock lock(kQuestionFile, true);
  int64_t records = hw::file_length(kQuestionFile) / kRecordLength;
  if (records >= INT16_MAX) throw RunTimeError{errors::kOverflow, "question file full"};
  hw::file_write_at(kQuestionFile, records * kRecordLength, record_bytes(game().question_record));
  return static_cast<int16_t>(records + 1);
}
