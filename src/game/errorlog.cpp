// The error handler: every unexpected run-time failure ends here. It reports
// the failure to both screens, appends the report to ERROR.LOG, gives the
// reader time to see it, releases the line and ends the program.
#include <cstdio>
#include <string>

#include "door/ansi.h"
#include "door/numbers.h"
#include "door/session.h"
#include "door/sysop_log.h"
#include "door/timekeeping.h"
#include "game/game.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"
#include "setup/initdoor.h"

namespace {

std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

std::string build_report(int number) {
  const std::string& b = session().crlf;
  std::string report = "**** ERROR " + std::string(64, '*') + b;
  report += session().door_title + " reports Kestrel error" + number_text(number);
  if (const char* text = error_message(number)) report += std::string(" (") + text + ")";
  if (!session().routine_name.empty()) {
    hw::LocalTime t = hw::clock().local_now();
    report += b + "occured in program subroutine [ " + session().routine_name + " ] on " + two_digits(t.month) + "-" +
              two_digits(t.day) + "-" + std::to_string(t.year) + " at " + two_digits(t.hour) + ":" +
              two_digits(t.minute) + ":" + two_digits(t.second) + "." + b;
  } else {
    // Without the routine line the closing stars still get a line of their own.
    report += b;
  }
  return report + std::string(75, '*');
}

// A log that cannot be written (a full disk, no write access) must not stop
// the report from being shown or the door from ending cleanly; the report
// then goes to standard error and the system log.
void append_to_log(const std::string& report) {
  log_for_sysop(report);
  hw::close_all_files();
}

// A line typed on the local keyboard, with its echo and backspace; what was
// typed is not used.
void wait_for_local_enter() {
  hw::write_local(std::string("\r\n\r\n\r\n\r\n") + ansi::kBrightWhite + "Hit [ENTER] to Continue : ");
  size_t typed = 0;
  for (;;) {
    int k = KEYREAD();
    if (k == hw::key::kEnter) break;
    if (k == hw::key::kBackspace && typed > 0) {
      hw::write_local("\b \b");
      --typed;
    } else if (k >= 32 && k <= 255 && k != hw::key::kRubout) {
      hw::write_local(std::string(1, static_cast<char>(k)));
      ++typed;
    }
  }
}

// A caller who hangs up while the report is sent ends the program through
// the lost-carrier exit; the report is still logged before the door ends.
bool show_report(const std::string& report) {
  try {
    SENDTEXT(report);
  } catch (ProgramEnd&) {
    return false;
  }
  return true;
}

}  // namespace

void error_handler(const RunTimeError& failure) {
  session().crlf = "\n\r";
  CLEARWINDOW();
  std::string report = build_report(failure.number);
  // A failure before the caller's line was opened is a door that could not
  // start: the caller is told so in one line and handed back at once.
  bool starting = !hw::comm_is_open();
  bool line_kept = show_report(report);
  hw::close_all_files();
  append_to_log(report);
  if (!line_kept) throw ProgramEnd{};
  if (starting && tell_caller_door_unavailable("an error stopped it while starting")) throw ProgramEnd{};
  if (session().local_mode && hw::local_keyboard_present())
    wait_for_local_enter();
  else
    WAIT(5);
  if (!session().local_mode) COMCLOSE();
  throw ProgramEnd{};
}
