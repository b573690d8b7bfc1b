// DOOR.SYS: one value a line. Boards write anything from 29 to 52 lines, so
// only the lines up to the downloads count must be there; the main directory
// and the sysop's name further down are taken when the file has them.
#include "door/access.h"
#include "door/input.h"
#include "door/session.h"
#include "setup/drop_text.h"
#include "setup/dropfiles.h"

namespace {

// Line 5 says whether the board locks the port speed: N keeps the caller's
// speed, Y means the classic locked rate, anything else is the rate itself.
int32_t port_speed(const std::string& line, int32_t caller_baud) {
  if (!line.empty() && line[0] == 'N') return caller_baud;
  if (!line.empty() && line[0] == 'Y') return 19200;
  return speed_number32(line);
}

// A multi-node VEX system leaves DUMMYLOK.DAT in its main directory; without
// it the game need not open its files for sharing.
void apply_dummylok_rule() {
  if (session().bbs_type == "VEX" && ACCESS(session().main_dir + "/DUMMYLOK.DAT") != 0) session().node_count = 1;
}

void read_lines(DropText& f) {
  session().com_port = port_digit(f.text());                          // 1: COM2:
  session().caller_baud = f.speed32();                                // 2
  f.skip();                                                         // 3
  session().node_number = f.number();                                 // 4
  session().port_baud = port_speed(f.text(), session().caller_baud);    // 5
  f.skip(4);                                                        // 6-9
  std::string full_name = f.text();                                 // 10
  session().user_city = f.text();                                     // 11
  session().home_phone = f.text();                                    // 12
  session().work_phone = f.text();                                    // 13
  session().user_password = trim_field(f.text());                     // 14
  session().security_level = f.number();                              // 15
  session().times_on = f.number32();                                  // 16
  session().last_call_date = f.text();                                // 17
  f.skip();                                                         // 18
  session().minutes_granted = f.number();                             // 19
  session().ansi_mode = f.text() == "GR" ? 1 : 0;                     // 20
  session().page_length = f.number();                                 // 21
  f.skip(3);                                                        // 22-24
  session().expiry_date = f.text();                                   // 25
  f.skip(2);                                                        // 26-27
  session().uploads = f.number32();                                   // 28
  session().downloads = f.number32();                                 // 29
  f.skip_optional(3);                                               // 30-32
  f.optional(session().main_dir);                                     // 33
  f.skip_optional(1);                                               // 34
  f.optional(session().sysop_name);                                   // 35
  std::string alias;
  f.optional(alias);                                                // 36: alias, in the long form
  split_name(player_name_of(full_name, alias));
  session().last_name = capitalise(session().last_name);
}

}  // namespace

int16_t read_doorsys(const std::string& drop_path) {
  session().routine_name = "read.doorsys";
  std::string path = on_disk(drop_path);
  if (ACCESS(path) != 0) return 1;
  {
    DropText f(path);
    read_lines(f);
  }
  apply_dummylok_rule();
  settle_caller();
  return 0;
}
