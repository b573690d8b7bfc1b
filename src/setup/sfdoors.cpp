// SFDOORS.DAT: one value a line. It tells a local caller by a connect speed
// of 0 rather than by the port, and names no sysop. The lines it skips are
// never converted: boards write values there that fit no field of the
// original layout (4294967295 downloads a day, kilobyte counts past 2^31).
#include "door/access.h"
#include "door/numbers.h"
#include "door/session.h"
#include "setup/drop_text.h"
#include "setup/dropfiles.h"

namespace {

void read_lines(DropText& f) {
  f.skip();                                                         // 1
  split_name(f.text());                                             // 2
  session().last_name = capitalise(session().last_name);
  session().user_password = trim_right(f.text());                     // 3
  session().first_name = nuls_as_blanks(f.text());                    // 4
  session().caller_baud = f.speed32();                                // 5
  if (session().caller_baud == 0) session().local_mode = true;
  session().com_port = f.number();                                    // 6
  session().minutes_granted = f.number();                             // 7
  f.skip(2);                                                        // 8-9
  std::string graphics = f.text();                                  // 10
  session().ansi_mode = graphics == "TRUE" || text_value(graphics) != 0 ? 1 : 0;
  session().security_level = f.number();                              // 11
  session().uploads = f.number32();                                   // 12
  session().downloads = f.number32();                                 // 13
  f.skip(5);                                                        // 14-18
  // Line 19 FALSE: the port runs at its own speed, given on line 20.
  std::string fixed_speed = f.text();                               // 19
  std::string port_speed = f.text();                                // 20
  session().port_baud = fixed_speed == "FALSE" ? speed_number32(port_speed) : session().caller_baud;
  f.skip(3);                                                        // 21-23
  session().node_number = f.number();                                 // 24
  f.skip(6);                                                        // 25-30
  session().home_phone = f.text();                                    // 31
  session().user_city = f.text();                                     // 32
  // Line 33, not always written, is skipped like the rest.
}

}  // namespace

int16_t read_sfdoors(const std::string& drop_path) {
  session().local_mode = false;
  std::string path = on_disk(drop_path);
  if (ACCESS(path) != 0) return 1;
  session().page_length = 23;
  {
    DropText f(path);
    read_lines(f);
  }
  session().first_name = capitalise(session().first_name);
  return 0;
}
