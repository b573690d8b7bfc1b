#include "setup/dropfiles.h"

#include "door/input.h"
#include "setup/session.h"

std::string drop_path;

int16_t read_doorsys() { return 1; }
int16_t read_sfdoors() { return 1; }
int16_t read_chaintxt() { return 1; }
int16_t read_dorinfo() { return 1; }
int16_t read_pcbsys() { return 1; }
int16_t read_pcbuser() { return 1; }

void split_name(const std::string& full_name) {
  session.user_name = full_name;
  size_t blank = full_name.find(' ');
  if (blank == std::string::npos) {
    session.first_name = full_name;
    return;
  }
  session.first_name = full_name.substr(0, blank);
  session.last_name = full_name.substr(blank + 1);
}

std::string capitalise(const std::string& part) {
  std::string out = part;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  return out;
}

void apply_sysop_rule() {
  if (session.first_name == "SYSOP") session.first_name = trim_field(session.sysop_name);
}

void apply_local_rule() { session.local_mode = session.com_port == 0 ? 1 : 0; }
