// Drop files for the set-up's tests: the fixture files of tests/setup/fixtures
// as lines to edit, and the binary PCBoard files built field by field.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace setup_testing {

inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TROVELL_SOURCE_DIR) + "/tests/setup/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a text file, whatever its line ends.
inline std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::string joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// A fixture with some of its lines (counted from 1) replaced.
inline std::vector<std::string> edited(const std::string& name, const std::map<int, std::string>& edits) {
  std::vector<std::string> lines = lines_of(fixture(name));
  for (const auto& [number, text] : edits) lines.at(static_cast<size_t>(number - 1)) = text;
  return lines;
}

inline void put(std::string& record, size_t offset, const std::string& bytes) {
  record.replace(offset, bytes.size(), bytes);
}

inline void put16(std::string& record, size_t offset, int16_t value) {
  auto v = static_cast<uint16_t>(value);
  record[offset] = static_cast<char>(v & 0xff);
  record[offset + 1] = static_cast<char>(v >> 8);
}

// PCBOARD.SYS of a remote caller: JOHN SMITH on node 2, COM1, 38400 to the
// modem, 2400 connect, user record 3, 45 minutes, ANSI.
inline std::string pcboard_sys() {
  std::string r(128, ' ');
  put(r, 11, "Y");
  put(r, 13, "38400");
  put(r, 18, "2400 ");
  put16(r, 23, 3);
  put(r, 84, "JOHN SMITH");
  put16(r, 109, 45);
  r[111] = 2;
  put(r, 125, "1");
  return r;
}

// A user file record with its values at the offsets the door reads.
inline std::string user_record(uint8_t security, int16_t times_on, uint8_t page_length, int16_t uploads,
                               int16_t downloads) {
  std::string r(400, ' ');
  r[107] = static_cast<char>(security);
  put16(r, 108, times_on);
  r[110] = static_cast<char>(page_length);
  put16(r, 111, uploads);
  put16(r, 113, downloads);
  return r;
}

// PCBOARD.DAT: 28 lines of other settings, then the user file's path.
inline std::string pcboard_dat(const std::string& user_file) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 28; ++i) lines.push_back("setting " + std::to_string(i));
  lines.push_back(user_file);
  lines.push_back("C:\\PCB\\MAIN\\USERS.INF");
  return joined(lines);
}

}  // namespace setup_testing
