#include "setup/switches.h"

#include <algorithm>

#include "door/numbers.h"

namespace {

// A switch that is on when its words stand in the line.
struct FlagSwitch {
  std::string_view words;
  bool Switches::*field;
};

constexpr FlagSwitch kFlags[] = {
    {"LOCAL", &Switches::local},
    {"COLOR OFF", &Switches::color_off},  // two words, one blank between them
    {"DATA=PCBOARD.SYS", &Switches::pcboard_data},
    {"STATUS", &Switches::status},
    {"NOTELNET", &Switches::notelnet},
    {"TELNET", &Switches::telnet},
    {"STDIO", &Switches::stdio},
    {"UTF8", &Switches::utf8},
    {"--VERSION", &Switches::version},
};

// A switch that is a key and a value: the rest of its word after the key,
// or, for NODE=, the rest of the line (the set-up reads a number from it).
struct ValueSwitch {
  std::string_view key;
  std::optional<std::string> Switches::*field;
  bool to_end_of_line;
  bool keeps_case = false;  // a path, taken as written
};

constexpr ValueSwitch kValues[] = {
    {"NODE=", &Switches::node, true},
    {"SOCKET=", &Switches::socket, false},
    {"CHARSET=", &Switches::charset, false},
    {"DROPFILE=", &Switches::dropfile, false, true},
};

bool ends_a_word(const std::string& line, size_t at) { return at == line.size() || line[at] == ' '; }

size_t word_end(const std::string& line, size_t from) { return std::min(line.find(' ', from), line.size()); }

// Takes the switch that starts at a word's first character; the position
// after what it took, or `at` when no switch starts there. The first
// occurrence of a value counts, as the line was always read.
size_t take_switch(const std::string& line, std::string_view original, size_t at, Switches& s) {
  for (const FlagSwitch& f : kFlags) {
    if (line.compare(at, f.words.size(), f.words) != 0 || !ends_a_word(line, at + f.words.size())) continue;
    s.*f.field = true;
    return at + f.words.size();
  }
  for (const ValueSwitch& v : kValues) {
    if (line.compare(at, v.key.size(), v.key) != 0) continue;
    size_t from = at + v.key.size(), end = word_end(line, from);
    const std::string_view source = v.keeps_case ? original : std::string_view(line);
    if (!(s.*v.field)) s.*v.field = std::string(source.substr(from, v.to_end_of_line ? std::string::npos : end - from));
    return end;
  }
  return at;
}

}  // namespace

Switches read_switches(std::string_view command_line) {
  std::string line = to_upper(command_line);
  Switches s;
  for (size_t at = line.find_first_not_of(' '); at < line.size(); at = line.find_first_not_of(' ', at)) {
    size_t after = take_switch(line, command_line, at, s);
    if (after == at) {
      after = word_end(line, at);
      s.unknown.push_back(line.substr(at, after - at));
    }
    at = after;
  }
  return s;
}

Switches read_switches(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  return read_switches(line);
}
