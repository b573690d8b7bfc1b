// The rules every drop-file reader follows, and the file access they share.
// The readers themselves live one format to a file beside this one.
#include "setup/dropfiles.h"

#include "door/input.h"
#include "door/numbers.h"
#include "door/session.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "setup/drop_text.h"

// ---------------------------------------------------------------- text files

DropText::DropText(const std::string& path) : number_(hw::free_file_number()), path_(path) {
  hw::file_open(number_, path, hw::FileMode::Input);
}

DropText::~DropText() { hw::file_close(number_); }

std::string DropText::text() {
  std::string line;
  if (!hw::file_read_line(number_, line)) throw RunTimeError{errors::kInputPastEnd, path_};
  return line;
}

void DropText::skip(int lines) {
  for (int i = 0; i < lines; ++i) text();
}

int16_t DropText::number() { return line_number(text()); }
int32_t DropText::number32() { return line_number32(text()); }
int32_t DropText::speed32() { return speed_number32(text()); }

bool DropText::optional(std::string& line) {
  std::string read;
  if (!hw::file_read_line(number_, read)) return false;
  line = read;
  return true;
}

void DropText::skip_optional(int lines) {
  std::string ignored;
  for (int i = 0; i < lines && optional(ignored); ++i) {
  }
}

int16_t line_number(const std::string& line) { return to_int16(text_value(line)); }
int32_t line_number32(const std::string& line) { return to_int32(text_value(line)); }
int32_t speed_number32(const std::string& line) { return to_int32(speed_value(line)); }

int16_t port_digit(const std::string& line) { return line.size() < 4 ? 0 : line_number(line.substr(3, 1)); }

// ---------------------------------------------------------------- binary files

DropBinary::DropBinary(const std::string& path) : number_(hw::free_file_number()), path_(path) {
  hw::file_open(number_, path, hw::FileMode::Binary);
}

DropBinary::~DropBinary() { hw::file_close(number_); }

int64_t DropBinary::length() { return hw::file_length(number_); }

std::string DropBinary::read(int64_t offset, size_t length, size_t needed) {
  std::string bytes = hw::file_read_at(number_, offset, length);
  if (bytes.size() < needed) throw RunTimeError{errors::kInputPastEnd, path_};
  return bytes;
}

int16_t int16_at(const std::string& record, size_t offset) {
  unsigned low = static_cast<unsigned char>(record[offset]);
  unsigned high = static_cast<unsigned char>(record[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
}

uint8_t byte_at(const std::string& record, size_t offset) { return static_cast<uint8_t>(record[offset]); }

// ---------------------------------------------------------------- common rules

std::string in_drop_dir(const std::string& name) { return session().drop_dir + "/" + name; }

std::string on_disk(const std::string& path) { return hw::file_any_case(path); }

void split_name(const std::string& written) {
  std::string full_name = nuls_as_blanks(written);
  session().user_name = full_name;
  size_t blank = full_name.find(' ');
  if (blank == std::string::npos) {
    session().first_name = full_name;
    return;
  }
  session().first_name = full_name.substr(0, blank);
  session().last_name = full_name.substr(blank + 1);
}

const std::string& player_name_of(const std::string& real_name, const std::string& alias) {
  if (session().real_name_wanted || trim_right(alias).empty()) return real_name;
  return alias;
}

std::string capitalise(const std::string& part) {
  std::string out = part;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  return out;
}

void apply_sysop_rule() {
  if (session().first_name == "SYSOP") session().first_name = trim_field(session().sysop_name);
}

void apply_local_rule() { session().local_mode = session().com_port == 0; }

void settle_caller() {
  apply_sysop_rule();
  session().first_name = capitalise(session().first_name);
  apply_local_rule();
}
