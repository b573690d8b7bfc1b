// dalvset init: a new door directory, DALVANE.INI with every key the door
// reads (each explained in a comment; the keys are dalvset_init_keys.h's
// table) and the starter question file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct InitSettings {
  std::string dir;  // made when missing
  std::string bbs_name = "My Board";
  std::string bbs_type = "GENERIC";
  int nodes = 1;
  std::string drop;  // node n's drop file, {n} standing for n; empty: DIR/NODE{n}/DOOR.SYS
  int editor_level = 255;
  bool editor_level_given = false;  // by the sysop, rather than the default
  int game_over = 5;
  bool force = false;  // overwrite DALVANE.INI and the question file
  // --dropfile-switch: the board names each run's drop file on the door's
  // command line (DROPFILE=), so DALVANE.INI has no node lines.
  bool dropfile_switch = false;
  std::string user;   // --user: who gets the directory and its files
  std::string group;  // --group: their group (default: the user's own)
};

// The configuration file for checked settings whose dir is absolute and ends
// with '/'; lines end in CR LF.
std::string dalvane_ini_text(const InitSettings& settings);

int dalvset_init(InitSettings settings, std::ostream& out, std::ostream& err);

// The command: dalvset init DIR [OPTIONS].
int init_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
