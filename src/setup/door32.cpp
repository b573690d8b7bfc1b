// DOOR32.SYS: eleven lines, written by boards that hand their door an open
// line (a telnet socket or a serial device) instead of a port number.
#include "door/access.h"
#include "door/input.h"
#include "door/numbers.h"
#include "door/session.h"
#include "setup/drop_text.h"
#include "setup/dropfiles.h"

namespace {

constexpr int kLocal = 0, kSerial = 1, kTelnet = 2;

// A day. The line is the minutes left, but some boards (WWIV) write the
// seconds there: a caller has never more than a day on the board, so a
// larger number is seconds. One of 1,440 or less is taken as minutes, as
// the file's format says; it cannot be told apart.
constexpr int32_t kMostMinutes = 1440;

void take_time_left(int32_t written, HandedLine& handed_line) {
  handed_line.seconds_left = 0;
  if (written > kMostMinutes) {
    handed_line.seconds_left = written;
    written /= 60;  // part minutes dropped, as CHAIN.TXT's seconds are
  }
  session().minutes_granted = to_int16(written);
}

// 0 is plain text; 1 is ANSI, and the richer 2 to 4 (Avatar, RIP, MaxGfx)
// all fall back to it. What no board writes is taken as plain text, which
// every terminal shows.
int16_t ansi_for_emulation(int16_t emulation) { return emulation >= 1 && emulation <= 4 ? 1 : 0; }

void read_lines(DropText& f, HandedLine& handed_line) {
  handed_line.comm_type = f.number();                          // 1: 0 local, 1 serial, 2 telnet
  handed_line.handle = f.number32();                           // 2
  session().caller_baud = f.speed32();                           // 3
  session().port_baud = session().caller_baud;
  handed_line.board = f.text();                                // 4: the board's name and version
  session().user_record = f.number32();                          // 5
  std::string real_name = f.text();                            // 6: real name
  std::string alias = f.text();                                // 7: alias
  split_name(player_name_of(real_name, alias));
  session().last_name = capitalise(session().last_name);
  session().security_level = f.number();                         // 8
  take_time_left(f.number32(), handed_line);                   // 9: minutes left
  session().ansi_mode = ansi_for_emulation(f.number());          // 10
  session().node_number = f.number();                            // 11
}

}  // namespace

int16_t read_door32(const std::string& drop_path, HandedLine& handed_line) {
  session().routine_name = "read.door32";
  std::string path = on_disk(drop_path);
  if (ACCESS(path) != 0) return 1;
  {
    DropText f(path);
    read_lines(f, handed_line);
  }
  session().first_name = capitalise(session().first_name);
  // The file has no page length; a screen of the text window is the rule of
  // the other readers that lack one.
  session().page_length = 23;
  // No port number: the caller is local by comm type 0 alone. A type the
  // set-up cannot drive leaves nothing to talk to.
  session().com_port = 0;
  if (handed_line.comm_type == kLocal) {
    apply_local_rule();
  } else {
    session().local_mode = handed_line.comm_type != kSerial && handed_line.comm_type != kTelnet;
  }
  return 0;
}
