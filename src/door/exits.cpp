#include "door/exits.h"

#include "door/ansi.h"
#include "door/output.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"

void LEAVE(int exit_status) {
  ansi_print(ansi::kCyan);
  if (!session().exit_banner.empty()) {
    // "``}": a line end, then bright white for whatever the BBS shows next.
    color_print(session().exit_banner + "``}", kNoBell, kEndLine);
    WAIT(3);
  }
  if (!session().local_mode) COMCLOSE();
  hw::close_all_files();
  SETCURSOR(0);
  throw ProgramEnd{exit_status};
}

// Reached from inside a send or a take (or a wait) that found the line gone;
// it never returns there.
void CARRIER() {
  COMCLOSE();
  // From here on nothing goes to the modem: the message is the sysop's.
  session().local_mode = true;
  std::string crlf = session().crlf.empty() ? "\r\n" : session().crlf;
  SENDTEXT(crlf + crlf + "* Lost Carrier *" + crlf + crlf);
  hw::close_all_files();
  throw ProgramEnd{};
}
