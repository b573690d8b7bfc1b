// CHAIN.TXT: one value a line. The caller's time comes in seconds, and the
// ANSI line is a number that is taken as it stands.
#include "door/access.h"
#include "door/numbers.h"
#include "door/session.h"
#include "setup/drop_text.h"
#include "setup/dropfiles.h"

namespace {

void read_lines(DropText& f) {
  f.skip();                                                         // 1
  std::string alias = f.text();                                     // 2: alias
  split_name(player_name_of(f.text(), alias));                      // 3: real name
  session().last_name = capitalise(session().last_name);
  f.skip(4);                                                        // 4-7
  session().last_call_date = f.text();                                // 8
  f.skip();                                                         // 9
  session().page_length = f.number();                                 // 10
  session().security_level = f.number();                              // 11
  f.skip(2);                                                        // 12-13
  session().ansi_mode = f.number();                                   // 14
  f.skip();                                                         // 15
  session().minutes_granted = to_int16(f.number32() / 60);             // 16: seconds, part minutes dropped
  f.skip(3);                                                        // 17-19
  session().caller_baud = session().port_baud = f.speed32();            // 20
  session().com_port = f.number();                                    // 21
  if (session().caller_baud == 0) session().com_port = 0;
  f.skip();                                                         // 22
  session().sysop_name = f.text();                                    // 23
  f.skip(3);                                                        // 24-26
  session().uploads = f.number32();                                   // 27
  f.skip();                                                         // 28
  session().downloads = f.number32();                                 // 29
}

}  // namespace

int16_t read_chaintxt(const std::string& drop_path) {
  std::string path = on_disk(drop_path);
  if (ACCESS(path) != 0) return 1;
  {
    DropText f(path);
    read_lines(f);
  }
  settle_caller();
  return 0;
}
