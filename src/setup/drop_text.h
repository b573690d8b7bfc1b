// What the drop-file readers share below their public entry points: a text
// drop file read line by line, and the binary fields of the PCBoard files.
// Only the readers include this.
#pragma once

#include <cstdint>
#include <string>

// A text drop file, open through the next free file number for as long as the
// object lives. A line the reader needs and the file does not have is
// run-time error 62, reported under whatever routine name is in force. A line
// that is skipped is read and dropped, never converted.
class DropText {
 public:
  explicit DropText(const std::string& path);
  ~DropText();
  DropText(const DropText&) = delete;
  DropText& operator=(const DropText&) = delete;

  std::string text();
  void skip(int lines = 1);
  // The whole line as a number, rounded into the field's width.
  int16_t number();
  int32_t number32();
  // A line that holds a speed: its number without an exponent.
  int32_t speed32();
  // A line the file may end before: false, and nothing read, at its end.
  bool optional(std::string& line);
  void skip_optional(int lines);

 private:
  int number_;
  std::string path_;
};

// The line converted the way every reader converts a number.
int16_t line_number(const std::string& line);
int32_t line_number32(const std::string& line);
// A speed field: junk after the number (an exponent among it) is junk, not
// part of a number too large for any field.
int32_t speed_number32(const std::string& line);
// "COM2:" gives 2: the single character at position 4 taken as a number.
int16_t port_digit(const std::string& line);

// A binary drop file, open for reading through the next free file number for
// as long as the object lives.
class DropBinary {
 public:
  explicit DropBinary(const std::string& path);
  ~DropBinary();
  DropBinary(const DropBinary&) = delete;
  DropBinary& operator=(const DropBinary&) = delete;

  int64_t length();
  // `length` bytes from the offset, of which the reader takes the first
  // `needed`: fewer than those is run-time error 62.
  std::string read(int64_t offset, size_t length, size_t needed);

 private:
  int number_;
  std::string path_;
};
// A 16-bit little-endian signed integer at the offset.
int16_t int16_at(const std::string& record, size_t offset);
uint8_t byte_at(const std::string& record, size_t offset);
