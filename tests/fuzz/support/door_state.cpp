#include "fuzz/support/door_state.h"

#include <sstream>

#include "door/session.h"
#include "hw/host/files.h"

namespace fuzz {

const testing_support::TempDoor& scratch_door() {
  static const testing_support::TempDoor door;
  return door;
}

std::string scratch_dir() {
  const std::string& dir = scratch_door().dir();
  return dir.substr(0, dir.size() - 1);
}

std::string session_summary() {
  const Session& s = session();
  std::ostringstream o;
  o << "node " << s.node_number << " of " << s.node_count << "\ncom " << s.com_port << " local " << s.local_mode
    << " baud " << s.caller_baud << "/" << s.port_baud << " irq " << s.port_irq << " base " << s.port_base << "\n";
  for (const std::string& d : s.com_device) o << "device " << d << "\n";
  o << "user " << s.user_name << "|" << s.first_name << "|" << s.last_name << "\ncity " << s.user_city
    << "\nphones " << s.home_phone << "|" << s.work_phone << "\npassword " << s.user_password << "\ndates "
    << s.last_call_date << "|" << s.expiry_date << "\nsecurity " << s.security_level << " times " << s.times_on
    << " up " << s.uploads << " down " << s.downloads << " record " << s.user_record << "\nansi " << s.ansi_mode
    << " page " << s.page_length << "\nminutes " << s.minutes_granted << " left " << s.minutes_left << " adjust "
    << s.time_adjust << "\nbbs " << s.bbs_name << "|" << s.bbs_type << "|" << s.sysop_name << "\ndirs "
    << s.main_dir << "|" << s.drop_dir << "|" << s.config_path << "|" << s.home_dir << "\nroutine "
    << s.routine_name << "\n";
  return o.str();
}

bool no_file_open() { return hw::free_file_number() == 1; }

}  // namespace fuzz
