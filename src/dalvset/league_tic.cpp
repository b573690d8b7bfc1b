#include "dalvset/league_tic.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

#include "dalvset/league_bso.h"
#include "dalvset/league_record.h"
#include "dalvset/league_send.h"
#include "hw/host/spool.h"

namespace league {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string upper_hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The Path line's time: seconds since 1970 and the same written out in UTC.
std::string path_time(int64_t unix_time) {
  hw::SpoolUtc t = hw::spool_utc(unix_time);
  char text[64];
  std::snprintf(text, sizeof text, "%lld %s %s %02d %02d:%02d:%02d %04d UTC", static_cast<long long>(unix_time),
                kDays[t.weekday % 7], kMonths[(t.month - 1) % 12], t.day, t.hour, t.minute, t.second, t.year);
  return text;
}

}  // namespace

uint32_t crc32_of(std::string_view bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  return static_cast<uint32_t>(crc);
}

std::string record_file_name(const FtnAddress& board) { return upper_hex(crc32_of(board.text()), 8) + ".TLG"; }

std::string tic_file_name(const FtnAddress& board) {
  return "TL" + upper_hex(crc32_of(board.text()) >> 8, 6) + ".TIC";
}

std::string roster_file_name(const FtnAddress& board) { return upper_hex(crc32_of(board.text()), 8) + ".TLR"; }

std::string roster_tic_file_name(const FtnAddress& board) {
  return "TR" + upper_hex(crc32_of(board.text()) >> 8, 6) + ".TIC";
}

std::string tic_text(const TicLetter& l) {
  std::string t;
  auto line = [&t](const std::string& keyword, const std::string& value) { t += keyword + " " + value + "\r\n"; };
  line("Area", l.area);
  line("Origin", l.origin.text());
  line("From", l.origin.text());
  line("To", l.to.text());
  line("File", l.file);
  line("Replaces", l.file);
  line("Desc", l.desc);
  line("Size", std::to_string(l.content.size()));
  line("Crc", upper_hex(crc32_of(l.content), 8));
  line("Created", "by dalvset " TROVELL_VERSION);
  line("Path", l.origin.text() + " " + path_time(l.unix_time));
  line("Seenby", l.origin.text());
  if (l.to.text() != l.origin.text()) line("Seenby", l.to.text());
  if (!l.password.empty()) line("Pw", l.password);
  return t;
}

void send_by_tic(const Config& config, const std::string& record_text, double patience) {
  Route route = route_of(config);
  TicLetter letter;
  letter.area = config.area;
  letter.origin = route.board;
  letter.to = route.uplink;
  bool roster = is_roster_text(record_text);
  letter.file = roster ? roster_file_name(route.board) : record_file_name(route.board);
  letter.desc = printable("League " + config.name + (roster ? " roster from " : " scores of ") + route.board.text());
  letter.password = config.password;
  letter.content = record_text;
  letter.unix_time = hw::spool_unix_time();
  std::string tic = tic_text(letter);
  std::string tic_name = roster ? roster_tic_file_name(route.board) : tic_file_name(route.board);
  // The record file goes first, so that a processor that sees the TIC finds
  // its file already there.
  if (!config.filebox.empty()) {
    if (!hw::spool_is_directory(config.filebox))
      throw std::runtime_error("the filebox " + config.filebox + " is no directory (trovell league filebox=)");
    hw::spool_write(config.filebox, letter.file, record_text);
    hw::spool_write(config.filebox, tic_name, tic);
    return;
  }
  queue_for_node(route.outbound, route.uplink, patience, [&](const BsoNode&) {
    hw::spool_write(route.outbound, letter.file, record_text);
    hw::spool_write(route.outbound, tic_name, tic);
    return std::vector<std::string>{route.outbound + letter.file, route.outbound + tic_name};
  });
}

}  // namespace league
