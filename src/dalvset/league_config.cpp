/*
 * Turns the settings file's text into a Config: read_config loads the bytes, then config_from_ini
 * runs each line past every key and afterwards trims and checks what was found. Checking waits
 * until all lines are read, so only a key's final value is judged. A bad transport or count does
 * not fail the reading; it adds a sentence to problems and the default stands. Only an unreadable
 * file makes read_config return false.
 */
#include "dalvset/league_config.h"

#include <ostream>

#include "dalvset/dalvset_door.h"
#include "door/input.h"
#include "door/numbers.h"

namespace league {

namespace {

// Each key as the sysop writes it, and where its value goes.
struct TextKey {
  const char* key;
  std::string Config::*field;
};

// The = belongs to each key: with it, "trovell league=" does not match inside "trovell league
// address=". A further plain text setting needs a field in Config and a row here; both loops in
// config_from_ini then cover it.
constexpr TextKey kTextKeys[] = {
    {"trovell league=", &Config::name},
    {"trovell league address=", &Config::address},
    {"trovell league uplink=", &Config::uplink},
    {"trovell league outbound=", &Config::outbound},
    {"trovell league filebox=", &Config::filebox},
    {"trovell league area=", &Config::area},
    {"trovell league password=", &Config::password},
    {"trovell league inbox=", &Config::inbox},
    {"trovell league title=", &Config::title},
    {"trovell league coordinator key=", &Config::coordinator_key},
};

std::string without_leading_blanks(const std::string& text) {
  size_t at = text.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : text.substr(at);
}

// Either CR or LF ends a line. The empty line between the two of a CR LF pair is dropped, and a
// last line without an end still counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void check_transport(Config& c, std::vector<std::string>& problems) {
  std::string t = to_upper(c.transport);
  if (t == "TIC" || t == "ECHOMAIL") {
    c.transport = t == "TIC" ? "tic" : "echomail";
    return;
  }
  problems.push_back("trovell league transport=" + c.transport + " is neither tic nor echomail; tic is used");
  c.transport = "tic";
}

void take_places_sent(Config& c, const std::string& text, std::vector<std::string>& problems) {
  if (text.empty()) return;
  // At most four digits reach stoi, so it can neither throw nor overflow: "0500" gives 500, while
  // "00500" is refused for its length and "0" for its range.
  bool digits = text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
  int n = digits ? std::stoi(text) : 0;
  if (n >= 1 && n <= kMostPlacesSent) {
    c.places_sent = n;
    return;
  }
  problems.push_back("trovell league places sent=" + text + " is not 1 to " + std::to_string(kMostPlacesSent) +
                     "; " + std::to_string(kDefaultPlacesSent) + " is used");
}

}  // namespace

Config config_from_ini(const std::string& ini_text, const std::string& door_dir,
                       std::vector<std::string>& problems) {
  Config c;
  c.door_dir = door_dir;
  std::string transport, places, bbs_name;
  for (const std::string& line : lines_of(ini_text)) {
    for (const TextKey& k : kTextKeys) ini_value(line, k.key, c.*k.field);
    ini_value(line, "trovell league transport=", transport);
    ini_value(line, "trovell league places sent=", places);
    ini_value(line, "BBS NAME=", bbs_name);
  }
  for (const TextKey& k : kTextKeys) c.*k.field = without_leading_blanks(c.*k.field);
  c.transport = transport.empty() ? "tic" : without_leading_blanks(transport);
  check_transport(c, problems);
  take_places_sent(c, without_leading_blanks(places), problems);
  // Comes after the trimming above, so a title of nothing but blanks also falls back to the BBS
  // name.
  if (c.title.empty()) c.title = without_leading_blanks(bbs_name);
  return c;
}

bool read_config(const std::string& door_dir, Config& config, std::vector<std::string>& problems,
                 std::ostream& err) {
  std::string bytes;
  if (!read_shared_file(door_dir + kIniName, bytes, err)) return false;
  config = config_from_ini(bytes, door_dir, problems);
  return true;
}

}  // namespace league
