#include "dalvset/league_store.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

namespace league {

namespace {

constexpr const char* kLedgerMagic = "TROVELL-LEAGUE-OWN 1";
constexpr const char* kStateMagic = "TROVELL-LEAGUE-NET 1";
constexpr size_t kRecord = 60;
constexpr size_t kPlaces = 10;
constexpr size_t kNameWidth = 49;

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// "word rest" into its two parts.
void split_word(const std::string& line, std::string& word, std::string& rest) {
  size_t blank = line.find(' ');
  word = line.substr(0, blank);
  rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

bool read_long(std::string_view text, long& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// "42 2026-12-21 NAME" (a row) or "42 NAME" (a place seen).
bool read_scored_name(const std::string& rest, bool dated, int& score, std::string& date, std::string& name) {
  size_t blank = rest.find(' ');
  long n = 0;
  if (blank == std::string::npos || !read_long(rest.substr(0, blank), n) || n > kMostScore) return false;
  score = static_cast<int>(n);
  std::string tail = rest.substr(blank + 1);
  if (dated) {
    if (tail.size() < 12 || !is_date(tail.substr(0, 10)) || tail[10] != ' ') return false;
    date = tail.substr(0, 10);
    tail = tail.substr(11);
  }
  return unescape_text(tail, name) && !name.empty();
}

std::string row_line(const char* word, const std::string& name, const Row& row) {
  return std::string(word) + " " + std::to_string(row.score) + " " + row.date + " " + escape_text(name) + "\n";
}

std::string trimmed_name(std::string_view field) {
  size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  return end == std::string_view::npos ? std::string() : std::string(field.substr(0, end + 1));
}

// The number that stands from offset 50 of a place, as the door reads it.
int place_score(std::string_view record) {
  std::string_view rest = record.substr(50);
  size_t at = rest.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  long n = 0;
  size_t end = at;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9' && end - at < 6) ++end;
  std::from_chars(rest.data() + at, rest.data() + end, n);
  return static_cast<int>(std::min<long>(n, kMostScore));
}

bool read_board_line(BoardState& b, const std::string& word, const std::string& rest) {
  long n = 0;
  if (word == "key") return from_base64(rest, 32, b.public_key);
  if (word == "trust") return b.trust = rest, true;
  if (word == "epoch") return read_long(rest, b.epoch);
  if (word == "seq") return read_long(rest, b.seq);
  if (word == "title") return unescape_text(rest, b.title);
  if (word == "issued") return b.issued = rest, true;
  if (word == "sig") return from_base64(rest, 64, b.signature);
  if (word == "heard") return b.heard = rest, true;
  if (word == "refused") return read_long(rest, b.refusals);
  if (word == "row") {
    Row row;
    std::string name;
    if (!read_scored_name(rest, true, row.score, row.date, name)) return false;
    b.rows[name] = row;
    return true;
  }
  (void)n;
  return false;
}

}  // namespace

std::string league_path(const std::string& door_dir, const char* name) {
  return door_dir + "TROVELL/" + name;
}

std::string key_file_text(const KeyPair& k) {
  return "public " + base64_of(k.public_key) + "\nsecret " + base64_of(k.secret_key) + "\n";
}

bool parse_key_file(std::string_view text, KeyPair& k) {
  std::vector<std::string> lines = lines_of(text);
  return lines.size() == 2 && lines[0].rfind("public ", 0) == 0 && lines[1].rfind("secret ", 0) == 0 &&
         from_base64(std::string_view(lines[0]).substr(7), 32, k.public_key) &&
         from_base64(std::string_view(lines[1]).substr(7), 64, k.secret_key) &&
         k.secret_key.substr(32) == k.public_key;
}

std::string ledger_text(const Ledger& l) {
  std::string text = std::string(kLedgerMagic) + "\n";
  text += "epoch " + std::to_string(l.epoch) + "\nseq " + std::to_string(l.seq) + "\n";
  if (!l.sent_at.empty()) text += "sent " + l.sent_at + " " + l.sent_digest + "\n";
  for (const auto& [name, row] : l.best) text += row_line("best", name, row);
  for (const auto& [name, score] : l.seen) text += "seen " + std::to_string(score) + " " + escape_text(name) + "\n";
  for (const std::string& name : l.excluded) text += "exclude " + escape_text(name) + "\n";
  return text;
}

bool parse_ledger(std::string_view text, Ledger& l, std::string& why) {
  std::vector<std::string> lines = lines_of(text);
  l = Ledger{};
  if (lines.empty() || lines[0] != kLedgerMagic) {
    why = "it does not start with " + std::string(kLedgerMagic);
    return false;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string word, rest, name, date;
    split_word(lines[i], word, rest);
    int score = 0;
    bool ok = false;
    if (word == "epoch") {
      ok = read_long(rest, l.epoch) && l.epoch >= 1 && l.epoch <= kMostCounter;
    } else if (word == "seq") {
      ok = read_long(rest, l.seq) && l.seq <= kMostCounter;
    } else if (word == "sent") {
      split_word(rest, l.sent_at, l.sent_digest);
      ok = is_timestamp(l.sent_at);
    } else if (word == "best") {
      ok = read_scored_name(rest, true, score, date, name);
      if (ok) l.best[name] = Row{score, date};
    } else if (word == "seen") {
      ok = read_scored_name(rest, false, score, date, name);
      if (ok) l.seen[name] = score;
    } else if (word == "exclude") {
      ok = unescape_text(rest, name) && !name.empty();
      if (ok) l.excluded.insert(name);
    }
    if (!ok) {
      why = "line " + std::to_string(i + 1) + " is damaged";
      return false;
    }
  }
  return true;
}

bool fold_score_file(Ledger& l, std::string_view scr_bytes, const std::string& today) {
  std::string all(scr_bytes.substr(0, kRecord * kPlaces));
  all.resize(kRecord * kPlaces, ' ');
  std::map<std::string, int> places;
  for (size_t n = 0; n < kPlaces; ++n) {
    std::string_view record = std::string_view(all).substr(n * kRecord, kRecord);
    std::string name = trimmed_name(record.substr(0, kNameWidth));
    int score = place_score(record);
    if (name.empty() || score <= 0 || (name == "MR. TROVELL" && score == 1)) continue;
    // A name on two places (a table edited by hand) counts with its better one.
    places[name] = std::max(places[name], score);
  }
  bool changed = false;
  for (const auto& [name, score] : places) {
    auto seen = l.seen.find(name);
    if (seen != l.seen.end() && seen->second == score) continue;
    Row row{score, today};
    auto [it, fresh] = l.best.emplace(name, row);
    if (fresh || row.score > it->second.score) {
      it->second = row;
      changed = true;
    }
  }
  l.seen = places;
  return changed;
}

std::string state_text(const NetState& s) {
  std::string text = std::string(kStateMagic) + "\n";
  if (s.roster.seq > 0) text += "roster " + std::to_string(s.roster.seq) + "\n";
  for (const auto& [address, key] : s.roster.members) text += "member " + address + " " + base64_of(key) + "\n";
  for (const std::string& address : s.bans) text += "ban " + address + "\n";
  for (const std::string& digest : s.items_read) text += "read " + digest + "\n";
  for (const auto& [address, b] : s.boards) {
    text += "board " + address + "\n";
    if (!b.public_key.empty()) text += "key " + base64_of(b.public_key) + "\n";
    if (!b.trust.empty()) text += "trust " + b.trust + "\n";
    text += "epoch " + std::to_string(b.epoch) + "\nseq " + std::to_string(b.seq) + "\n";
    if (!b.title.empty()) text += "title " + escape_text(b.title) + "\n";
    if (!b.issued.empty()) text += "issued " + b.issued + "\n";
    if (!b.signature.empty()) text += "sig " + base64_of(b.signature) + "\n";
    if (!b.heard.empty()) text += "heard " + b.heard + "\n";
    if (b.refusals) text += "refused " + std::to_string(b.refusals) + "\n";
    for (const auto& [name, row] : b.rows) text += row_line("row", name, row);
  }
  return text;
}

bool parse_state(std::string_view text, NetState& s, std::string& why) {
  std::vector<std::string> lines = lines_of(text);
  s = NetState{};
  if (lines.empty() || lines[0] != kStateMagic) {
    why = "it does not start with " + std::string(kStateMagic);
    return false;
  }
  BoardState* board = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string word, rest;
    split_word(lines[i], word, rest);
    bool ok = false;
    if (word == "board") {
      ok = is_address(rest);
      board = ok ? &s.boards[rest] : nullptr;
    } else if (board) {
      ok = read_board_line(*board, word, rest);
    } else if (word == "roster") {
      ok = read_long(rest, s.roster.seq);
    } else if (word == "member") {
      std::string address, key64, key;
      split_word(rest, address, key64);
      ok = is_address(address) && from_base64(key64, 32, key);
      if (ok) s.roster.members[address] = key;
    } else if (word == "ban") {
      ok = is_address(rest);
      if (ok) s.bans.insert(rest);
    } else if (word == "read") {
      ok = rest.size() == 32 && rest.find_first_not_of("0123456789abcdef") == std::string::npos;
      if (ok) s.items_read.insert(rest);
    }
    if (!ok) {
      why = "line " + std::to_string(i + 1) + " is damaged";
      return false;
    }
  }
  return true;
}

std::string utc_now() {
  using namespace std::chrono;
  auto now = floor<seconds>(system_clock::now());
  auto day = floor<days>(now);
  year_month_day ymd{day};
  hh_mm_ss<seconds> time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()));
  return text;
}

namespace {

long seconds_of(const std::string& t) {
  using namespace std::chrono;
  year_month_day date{year{std::stoi(t.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(t.substr(5, 2)))},
                      std::chrono::day{static_cast<unsigned>(std::stoi(t.substr(8, 2)))}};
  long days_since = sys_days{date}.time_since_epoch().count();
  return days_since * 86400 + std::stol(t.substr(11, 2)) * 3600 + std::stol(t.substr(14, 2)) * 60 + std::stol(t.substr(17, 2));
}

}  // namespace

bool week_between(const std::string& earlier, const std::string& later) {
  if (!is_timestamp(earlier) || !is_timestamp(later)) return true;
  return seconds_of(later) - seconds_of(earlier) >= 7L * 86400;
}

}  // namespace league
