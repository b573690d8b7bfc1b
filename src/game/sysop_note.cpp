#include "game/sysop_note.h"

#include <cstdio>

#include "door/session.h"
#include "hw/host/clock.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"

namespace {

std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

std::string stamped(const std::string& text) {
  hw::LocalTime t = hw::clock().local_now();
  std::string who = session().door_title.empty() ? std::string("trovell") : session().door_title;
  return who + ", node " + std::to_string(session().node_number) + ", " + two_digits(t.month) + "-" +
         two_digits(t.day) + "-" + std::to_string(t.year) + " " + two_digits(t.hour) + ":" + two_digits(t.minute) +
         ":" + two_digits(t.second) + ": " + text;
}

// The log is opened by a number of its own and closed again, so that files
// the door has open stay as they are.
bool append_to_error_log(const std::string& line, std::string& why_not) {
  if (session().home_dir.empty()) return false;
  int n = hw::free_file_number();
  try {
    hw::file_open(n, session().home_dir + "ERROR.LOG", hw::FileMode::Append, hw::Owner::Door);
    hw::file_append(n, line + "\r\n");
    hw::file_close(n);
    return true;
  } catch (const RunTimeError& e) {
    hw::file_close(n);
    why_not = e.detail;
    return false;
  }
}

}  // namespace

void note_for_sysop(const std::string& text) {
  std::string line = stamped(text);
  std::string why_not;
  if (append_to_error_log(line, why_not)) return;
  std::fprintf(stderr, "trovell: %s\n", line.c_str());
  if (!why_not.empty()) std::fprintf(stderr, "trovell: and ERROR.LOG: %s\n", why_not.c_str());
}
