/*
 * Tries the file first and uses both fallbacks only when that append returns false. A RunTimeError
 * while opening or writing is caught and becomes that false, so the report still gets out. No time
 * is added to the report here; report_time_text only builds the text.
 */
#include "door/sysop_log.h"

#include <cstdio>
#include <string>

#include "door/door_state.h"
#include "door/session.h"
#include "hw/host/clock.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/host/ownership.h"
#include "hw/host/sysop_channels.h"

namespace {

// Keeps the last two digits: 7 gives "07", 107 too.
std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

bool append_to_error_log(const std::string& report) {
  if (session().home_dir.empty()) return false;
  int n = hw::free_file_number();
  std::string path = session().home_dir + "ERROR.LOG";
  // Asked before the open, which may create the file and so hide that it was new.
  bool new_log = !hw::owner_of(path);
  try {
    hw::file_open(n, path, hw::FileMode::Append);
    if (new_log) hw::give_to_directory_owner(path);
    hw::file_append(n, report + "\r\n");
  } catch (RunTimeError&) {
    hw::file_close(n);
    return false;
  }
  hw::file_close(n);
  return true;
}

}  // namespace

bool log_for_sysop(const std::string& report) {
  if (append_to_error_log(report)) return true;
  std::string where = session().home_dir.empty() ? std::string("the door directory is not known")
                                               : session().home_dir + "ERROR.LOG cannot be written";
  std::string text = "trovell: " + where + "; the report follows.\n" + report + "\n";
  // Standard error gets bare LF line ends; the system log gets the report unchanged.
  std::erase(text, '\r');
  hw::write_standard_error(text, door_state().caller_on_stdio);
  hw::write_system_log(where + ": " + report);
  return false;
}

std::string report_time_text() {
  hw::LocalTime t = hw::clock().local_now();
  return two_digits(t.month) + "-" + two_digits(t.day) + "-" + std::to_string(t.year) + " at " +
         two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second);
}
