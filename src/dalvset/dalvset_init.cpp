#include "dalvset/dalvset_init.h"

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "dalvset/dalvset_cli.h"
#include "dalvset/dalvset_door.h"
#include "dalvset/dalvset_init_keys.h"
#include "dalvset/dalvset_questions.h"
#include "door/numbers.h"
#include "hw/host/ownership.h"
#include "quizdb/question_csv.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInitHelp =
    R"(Usage: dalvset init DIR [OPTIONS]

Makes DIR (when missing) a door directory: DALVANE.INI with every key the door
reads, each explained in a comment, and TROVELL/TROVELL.DAT with the starter
set of questions. Prints the DALVANE value to set. Existing files are left
alone unless --force is given.

Options:
  --bbs-name NAME     the board's name (default: My Board)
  --bbs-type TYPE     LOCAL makes every start a local one; VEX turns on that
                      board's single-node rule; anything else is only shown
                      in the door's STATUS report (default: GENERIC)
  --nodes N           how many nodes the board has (default: 1)
  --drop PATH         the full path of the drop file the board writes for a
                      node: DOOR.SYS, DOOR32.SYS (door32.sys too),
                      DORINFO1.DEF, SFDOORS.DAT, CHAIN.TXT or PCBOARD.SYS;
                      {n} stands for the node's number and is needed with
                      more than one node (default: DIR/NODE{n}/DOOR.SYS)
  --dropfile-switch   for a board that names the drop file on the door's
                      command line (ENiGMA's {dropFilePath}, Synchronet's
                      %f): no node lines, any node and any kind of drop
                      file, the door started with DROPFILE=PATH
  --sysop-level N     the access level the question editor needs: the
                      level your sysop account has on the board, above
                      every caller's (default: 255; boards differ, see the
                      README)
  --user USER         the user the board runs its doors as: the directory
                      and every file in it are made theirs (run as root)
  --group GROUP       their group (default: the user's own group)
  --game-over N       misses after which a quiz ends (default: 5)
  --force             overwrite DALVANE.INI and TROVELL/TROVELL.DAT
)";

bool has_control(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

// The drop-file names the door has a reader for, compared as the door does:
// exactly, but DOOR32.SYS in any letter case, as today's boards write it.
bool known_drop_name(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  return name == "DOOR.SYS" || name == "SFDOORS.DAT" || name == "CHAIN.TXT" || name == "PCBOARD.SYS" ||
         name.find("DORINFO") != std::string::npos || to_upper(name) == "DOOR32.SYS";
}

std::string check_init_settings(const InitSettings& s) {
  if (s.bbs_name.empty() || has_control(s.bbs_name))
    return "--bbs-name must be some text on one line: the door will not start without the board's name";
  if (has_control(s.bbs_type)) return "--bbs-type must be text on one line";
  if (s.nodes < 1 || s.nodes > kMostNodes) return "--nodes must be 1 to " + std::to_string(kMostNodes);
  if (s.editor_level < 2)
    return "--sysop-level must be 2 or more: 0 would let every caller edit the questions, and 1 makes the "
           "door start straight in the editor";
  if (s.editor_level > INT16_MAX) return "--sysop-level must be at most " + std::to_string(INT16_MAX);
  if (s.game_over < 1 || s.game_over > 1000)
    return "--game-over must be 1 to 1000: with 0 every quiz would end before its first question";
  if (s.dropfile_switch) return {};
  if (s.drop.empty() || has_control(s.drop) || s.drop[0] != '/')
    return "--drop must be a full path (starting with /): the door is started from wherever the board is";
  if (s.nodes > 1 && s.drop.find("{n}") == std::string::npos)
    return "--drop needs {n} where the node's number goes: each node has a drop file of its own";
  if (!known_drop_name(node_drop(s.drop, 1)))
    return "--drop must name DOOR.SYS, DORINFO1.DEF (or another DORINFO file), SFDOORS.DAT, CHAIN.TXT or "
           "PCBOARD.SYS, in upper case, or DOOR32.SYS in any case: the door picks its reader by that name";
  return {};
}

std::string shell_quoted(const std::string& text) {
  if (text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+:=") ==
      std::string::npos)
    return text;
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Both files are written whole or not at all; with --force in place of what
// was there, at once.
void write_whole_file(const std::string& path, const std::string& bytes, bool replace) {
  if (replace)
    hw::file_replace_atomically(path, bytes);
  else
    hw::file_create_new(path, bytes);
}

bool write_door_file(const std::string& path, const std::string& bytes, bool replace, std::ostream& err) {
  try {
    write_whole_file(path, bytes, replace);
    return true;
  } catch (const RunTimeError& e) {
    err << "dalvset: cannot write " << path << ": " << failure_text(e) << "\n";
    return false;
  }
}

// The directory as an absolute path ending in '/'; false, with the reason
// told, when it cannot be one.
bool absolute_dir(InitSettings& s, std::ostream& err) {
  std::error_code ec;
  fs::path dir = fs::absolute(s.dir, ec).lexically_normal();
  if (ec) {
    err << "dalvset: cannot use " << s.dir << ": " << ec.message() << "\n";
    return false;
  }
  s.dir = with_slash(dir.string());
  return true;
}

bool not_a_file(const std::string& dir, std::ostream& err) {
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    err << "dalvset: " << dir.substr(0, dir.size() - 1) << " is not a directory\n";
    return false;
  }
  return true;
}

// Without --force nothing is written while either file is there.
bool nothing_in_the_way(const std::vector<std::string>& paths, std::ostream& err) {
  bool taken = false;
  std::error_code ec;
  for (const std::string& path : paths)
    if (fs::exists(path, ec)) {
      err << "dalvset: " << path << " already exists\n";
      taken = true;
    }
  if (taken) err << "dalvset: nothing was written; give --force to overwrite\n";
  return !taken;
}

bool make_door_subdirectory(const std::string& dir, std::ostream& err) {
  std::error_code ec;
  fs::create_directories(door_subdirectory(dir), ec);
  if (ec) err << "dalvset: cannot make " << door_subdirectory(dir) << ": " << ec.message() << "\n";
  return !ec;
}

// Who the door directory is given to: --user (and --group), checked before
// anything is written; nothing when it is not asked for. False, with the
// reason told, when it cannot be done.
bool owner_wanted(const InitSettings& s, std::optional<hw::FileOwner>& owner, std::ostream& err) {
  if (s.user.empty()) {
    if (!s.group.empty()) {
      err << "dalvset: --group goes with --user\n";
      return false;
    }
    return true;
  }
  owner = hw::user_named(s.user);
  if (!owner) {
    err << "dalvset: there is no user " << s.user << " on this system (--user)\n";
    return false;
  }
  if (!s.group.empty()) {
    std::optional<long> group = hw::group_named(s.group);
    if (!group) {
      err << "dalvset: there is no group " << s.group << " on this system (--group)\n";
      return false;
    }
    owner->group = *group;
  }
  hw::FileOwner me = hw::process_owner();
  if (!hw::running_as_root() && (owner->user != me.user || owner->group != me.group)) {
    err << "dalvset: only root may give the door directory to " << s.user << "; run dalvset init as root\n";
    return false;
  }
  return true;
}

// Everything init made or wrote, given to the board's user: the door, run
// as that user, writes its score table and error log here.
bool give_door_directory(const std::vector<std::string>& paths, hw::FileOwner owner, std::ostream& err) {
  for (const std::string& path : paths) {
    std::string why = hw::give_to(path, owner);
    if (!why.empty()) {
      err << "dalvset: cannot give " << path << " to " << hw::user_name_of(owner.user) << ": " << why << "\n";
      return false;
    }
  }
  return true;
}

std::string owner_text(hw::FileOwner owner) {
  return hw::user_name_of(owner.user) + ":" + hw::group_name_of(owner.group);
}

void report_made(const InitSettings& s, size_t questions, bool drop_guessed, std::ostream& out) {
  std::string ini = s.dir + kIniName, dalvane = shell_quoted(ini);
  std::string nodes = s.dropfile_switch ? std::string("any node, DROPFILE=") : plural(s.nodes, "node", "nodes");
  out << "Made the door directory " << s.dir;
  if (std::optional<hw::FileOwner> owner = hw::owner_of(s.dir)) out << ", owned by " << owner_text(*owner);
  out << "\n"
      << "  " << ini << "  (" << nodes << ", editor level " << s.editor_level << ")\n"
      << "  " << question_path(s.dir) << "  (" << questions << " starter questions)\n\n"
      << "Set DALVANE for every program that starts the door:\n"
      << "  export DALVANE=" << dalvane << "\n\n"
      << "Try it at this console:\n"
      << "  DALVANE=" << dalvane << " trovell NODE=1 LOCAL\n";
  out << "\nThe question editor needs access level " << s.editor_level;
  if (s.editor_level_given)
    out << " (--sysop-level); callers below it\nnever see the editor.\n";
  else
    out << ", the default. Boards give their\n"
           "sysops different levels: if yours has another, set trovell editor level=\n"
           "in DALVANE.INI to it. Callers below it never see the editor.\n";
  if (s.user.empty() && hw::running_as_root())
    out << "\nIt belongs to root. A board runs its doors as a user of its own, who could\n"
           "not keep scores here: run this again with --user and that user (and\n"
           "--force), or give it to them with chown -R USER "
        << shell_quoted(s.dir) << "\n";
  if (s.dropfile_switch) {
    out << "\nHave the board start the door with the drop file's path on its command\n"
           "line, for example:\n"
           "  trovell NODE={node} DROPFILE={dropFilePath}     (ENiGMA)\n"
           "  trovell NODE=%# DROPFILE=%f STDIO               (Synchronet)\n";
    return;
  }
  out << "\nA board that names the drop file on the door's command line can start\n"
         "every node with DROPFILE=PATH instead of the NODEn= lines (see --dropfile-switch).\n";
  if (drop_guessed)
    out << "\nThen set each NODEn= line of DALVANE.INI to the drop file your board writes\n"
        << "for that node (now " << node_drop(s.drop, 1) << " for node 1).\n";
}

}  // namespace

// The paragraphs of the key table that the settings call for, a blank line
// between each two.
std::string dalvane_ini_text(const InitSettings& s) {
  std::string text;
  for (const DalvaneKey& key : dalvane_keys()) {
    if (!written_with(key, s)) continue;
    if (!text.empty()) text += "\r\n";
    for (const std::string& line : paragraph_lines(key, s)) text += line + "\r\n";
  }
  return text;
}

int dalvset_init(InitSettings s, std::ostream& out, std::ostream& err) {
  if (s.dir.empty()) {
    err << "dalvset: init needs the directory to make\n";
    return 2;
  }
  if (!absolute_dir(s, err)) return 1;
  bool drop_guessed = s.drop.empty();
  if (drop_guessed) s.drop = s.dir + "NODE{n}/DOOR.SYS";
  if (std::string why = check_init_settings(s); !why.empty()) {
    err << "dalvset: " << why << "\n";
    return 2;
  }
  CsvQuestions starter = parse_question_csv(starter_question_csv());
  if (!starter.faults.empty() || starter.records.empty()) {
    err << "dalvset: the starter questions built into this program are faulty\n";
    return 1;
  }
  std::string ini = s.dir + kIniName, questions = question_path(s.dir), sub = door_subdirectory(s.dir);
  if (!not_a_file(s.dir, err)) return 1;
  std::optional<hw::FileOwner> owner;
  if (!owner_wanted(s, owner, err)) return 2;
  if (!s.force && !nothing_in_the_way({ini, questions}, err)) return 1;
  std::error_code ec;
  if (!owner && fs::exists(s.dir, ec)) warn_if_not_owner(s.dir, err);
  std::vector<std::string> made;  // what was not there before, in the order made
  std::string dir = s.dir.substr(0, s.dir.size() - 1);
  for (const std::string& path : {dir, sub, questions, ini})
    if (!fs::exists(path, ec)) made.push_back(path);
  if (!make_door_subdirectory(s.dir, err)) return 1;
  // The questions first: a DALVANE.INI without them would send the door's
  // callers to a missing question file.
  if (!write_door_file(questions, encoded_file(starter.records), s.force, err)) return 1;
  if (!write_door_file(ini, dalvane_ini_text(s), s.force, err)) return 1;
  if (owner) {
    if (!give_door_directory({dir, sub, questions, ini}, *owner, err)) return 1;
  } else {
    // What root made in a directory of the board's user's is theirs too;
    // what it replaced kept its owner.
    for (const std::string& path : made) give_to_directory_owner(path);
  }
  report_made(s, starter.records.size(), drop_guessed, out);
  return 0;
}

int init_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs p = parse_args(args, flags_with({{"--bbs-name", nullptr, true},
                                              {"--bbs-type", nullptr, true},
                                              {"--nodes", nullptr, true},
                                              {"--drop", nullptr, true},
                                              {"--sysop-level", nullptr, true},
                                              {"--game-over", nullptr, true},
                                              {"--force", nullptr, false},
                                              {"--dropfile-switch", nullptr, false},
                                              {"--user", nullptr, true},
                                              {"--group", nullptr, true}}));
  if (p.has("--help")) return shown(out, kInitHelp);
  InitSettings s;
  if (p.words.size() > 1) throw UsageError{"usage: dalvset init DIR [OPTIONS]"};
  if (p.words.size() == 1) {
    s.dir = p.words[0];
  } else if (p.has("--dir")) {
    s.dir = p.flags.at("--dir");
  } else {
    throw UsageError{"init needs the directory to make: dalvset init DIR"};
  }
  s.bbs_name = text_flag(p, "--bbs-name", s.bbs_name);
  s.bbs_type = text_flag(p, "--bbs-type", s.bbs_type);
  s.nodes = number_flag(p, "--nodes", s.nodes);
  s.drop = text_flag(p, "--drop", s.drop);
  s.editor_level = number_flag(p, "--sysop-level", s.editor_level);
  s.editor_level_given = p.has("--sysop-level");
  s.game_over = number_flag(p, "--game-over", s.game_over);
  s.force = p.has("--force");
  s.dropfile_switch = p.has("--dropfile-switch");
  s.user = text_flag(p, "--user", "");
  s.group = text_flag(p, "--group", "");
  return dalvset_init(s, out, err);
}
