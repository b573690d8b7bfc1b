// DORINFO1.DEF and its siblings: one value a line, the caller's two names on
// lines of their own, the speed at the start of a line like 2400 BAUD,N,8,1.
#include "door/access.h"
#include "door/numbers.h"
#include "door/session.h"
#include "setup/drop_text.h"
#include "setup/dropfiles.h"

namespace {

// The whole number at the start of the line: 2400 BAUD,N,8,1 as boards of
// old write it, a bare 57600 as today's do, 115200 for a fast port. Reading
// four characters only once made 57600 a 5760 and programmed the port at
// 4800.
int32_t connect_speed(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  size_t end = line.find_first_not_of("0123456789", start);
  return line_number32(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

void read_lines(DropText& f) {
  f.skip();                                                         // 1
  std::string sysop_first = f.text();                               // 2
  session().sysop_name = sysop_first;
  session().sysop_name = sysop_first + " " + f.text();                // 3
  session().com_port = port_digit(f.text());                          // 4: COM1
  session().caller_baud = connect_speed(f.text());                    // 5
  session().port_baud = session().caller_baud;
  if (session().caller_baud == 0) session().com_port = 0;
  f.skip();                                                         // 6
  session().first_name = nuls_as_blanks(f.text());                    // 7
  session().last_name = nuls_as_blanks(f.text());                     // 8, kept as written
  session().user_name = session().first_name + " " + session().last_name;
  session().user_city = f.text();                                     // 9
  session().ansi_mode = f.number() != 0 ? 1 : 0;                      // 10
  session().security_level = f.number();                              // 11
  session().minutes_granted = f.number();                             // 12
}

}  // namespace

int16_t read_dorinfo(const std::string& drop_path) {
  std::string path = on_disk(drop_path);
  if (ACCESS(path) != 0) return 1;
  session().page_length = 23;
  {
    DropText f(path);
    read_lines(f);
  }
  settle_caller();
  return 0;
}
