// The readers of the BBS drop files. Each returns 0 when its file was read and
// 1 when the file does not exist; a file that exists but is short or holds a
// number too large for its field is a run-time error.
#pragma once

#include <cstdint>
#include <string>

// The caller's line as DOOR32.SYS hands it over: comm type 0 is a caller at
// the board's own keyboard, 1 an open serial device and 2 an open telnet
// socket, the handle being the descriptor the door inherited. Any other type
// is the set-up's to report.
struct HandedLine {
  int comm_type = -1;  // -1: the drop file hands over no line
  int handle = -1;
  // The time line as written, when it was plainly seconds; 0 when minutes.
  int32_t seconds_left = 0;
  std::string board;  // line 4: the board's name and version
};

// drop_path is this node's drop file, from its NODE<n>= line. DOOR.SYS,
// SFDOORS.DAT, CHAIN.TXT and DORINFO are read there; the PCBoard files are
// looked for in drop_dir whatever the line names.
int16_t read_doorsys(const std::string& drop_path);
int16_t read_sfdoors(const std::string& drop_path);
int16_t read_chaintxt(const std::string& drop_path);
int16_t read_dorinfo(const std::string& drop_path);
int16_t read_pcbsys();
int16_t read_pcbuser();
int16_t read_door32(const std::string& drop_path, HandedLine& handed_line);

// The common rules the readers share.
void split_name(const std::string& full_name);   // user_name, first_name, last_name
// Of a drop file's two names, the player's: the alias unless the sysop asked
// for real names (PLAYER NAME=REAL) or the alias is empty.
const std::string& player_name_of(const std::string& real_name, const std::string& alias);
std::string capitalise(const std::string& part);  // MARY-ANN -> Mary-ann
void apply_sysop_rule();                          // first name SYSOP -> sysop_name
void apply_local_rule();                          // com_port 0 -> local_mode 1
// What the text readers that name a sysop do once their file is read: the
// SYSOP rule, the first name capitalised, the local rule.
void settle_caller();
std::string in_drop_dir(const std::string& name); // drop_dir + "/" + name
// The drop file as it is named on the disk: DOS names had no letter case, and
// boards on Linux write door.sys, dorinfo1.def, chain.txt. The reader is still
// the one the configured name chooses.
std::string on_disk(const std::string& path);
