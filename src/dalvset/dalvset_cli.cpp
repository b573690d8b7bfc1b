#include "dalvset/dalvset_cli.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "dalvset/dalvset.h"
#include "dalvset/dalvset_init.h"
#include "dalvset/dalvset_league.h"
#include "dalvset/dalvset_questions.h"
#include "dalvset/dalvset_scores.h"
#include "dalvset/dalvset_watch.h"
#include "hw/host/files.h"
#include "setup/initdoor.h"

namespace fs = std::filesystem;

namespace {

struct Command {
  const char* name;
  const char* synopsis;  // the name with its words, for the list of commands
  const char* summary;   // one line for that list; '\n' goes on under it
  CommandHandler run;
};

int help_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Every command, in the order the help lists them.
constexpr Command kCommands[] = {
    {"init", "init DIR", "make a door directory: DALVANE.INI and the starter questions", init_command},
    {"import", "import FILE", "add the questions of a CSV file to the question file", import_command},
    {"export", "export", "write the question file as CSV", export_command},
    {"list", "list", "show the questions with their record numbers", list_command},
    {"check", "check", "look for damaged records and shared character names", check_command},
    {"scores", "scores", "print the top ten as a bulletin for the board, plain or --ansi;\n--league: the league's network top ten", scores_command},
    {"league", "league COMMAND", "the board's part in a league of boards: init, export,\nimport, status, trust, reset, exclude, roster", league_command},
    {"watch", "watch [NODE]",
     "watch and type on a node that offers its screen; without\nNODE, list the nodes running now",
     watch_command},
    {"help", "help COMMAND", "the options of one command (so does dalvset COMMAND --help)", help_command},
};

const Command* find_command(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

constexpr size_t kSynopsisWidth = 15;

void list_commands(std::ostream& out) {
  for (const Command& c : kCommands) {
    std::string synopsis = c.synopsis;
    out << "  " << synopsis << std::string(kSynopsisWidth - synopsis.size(), ' ');
    for (const char* s = c.summary; *s; ++s) {
      out << *s;
      if (*s == '\n') out << std::string(2 + kSynopsisWidth, ' ');
    }
    out << "\n";
  }
}

void main_help(std::ostream& out) {
  out << "dalvset: sets up and looks after the door directory of the Trovell Quiz.\n\n"
         "Usage: dalvset [--dir DIR] COMMAND [OPTIONS]\n"
         "       dalvset --version\n\n"
         "Commands:\n";
  list_commands(out);
  out << "\nThe door directory is the one holding the file DALVANE names (DALVANE is the\n"
         "full path of DALVANE.INI), or DIR given with --dir. The questions live in\n"
         "TROVELL/TROVELL.DAT below it.\n\n"
         "Exit status: 0 done; 1 refused, or a fault found; 2 a command line dalvset\n"
         "does not understand.\n";
}

int help_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))) {
    main_help(out);
    return 0;
  }
  const Command* c = args.size() == 1 ? find_command(args[0]) : nullptr;
  if (c && c->run != help_command) return c->run({"--help"}, out, err);
  if (args.size() == 1 && !c) throw UsageError{"unknown command \"" + args[0] + "\""};
  throw UsageError{"usage: dalvset help [COMMAND]"};
}

// Global options stand before the command (dalvset --dir DIR list) and are
// handed on to it with its own arguments.
struct CommandLine {
  std::string command;
  std::vector<std::string> rest;
};

enum class Split { Command, Help, Version, Unknown };

Split split_command_line(const std::vector<std::string>& args, CommandLine& line, std::string& unknown) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!line.command.empty()) {
      line.rest.push_back(a);
    } else if (a == "--help" || a == "-h") {
      return Split::Help;
    } else if (a == "--version") {
      return Split::Version;
    } else if (a == "--dir" && i + 1 < args.size()) {
      line.rest.push_back(a);
      line.rest.push_back(args[++i]);
    } else if (a.rfind("--dir=", 0) == 0) {
      line.rest.push_back(a);
    } else if (!a.empty() && a[0] != '-') {
      line.command = a;
    } else {
      unknown = a;
      return Split::Unknown;
    }
  }
  return Split::Command;
}

}  // namespace

ParsedArgs parse_args(const std::vector<std::string>& args, const std::vector<Flag>& known) {
  ParsedArgs out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-' || a == "-") {
      out.words.push_back(a);
      continue;
    }
    if (a == "--") {
      out.words.insert(out.words.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    std::string name = a, value;
    bool has_value = false;
    if (size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      has_value = true;
    }
    const Flag* flag = nullptr;
    for (const Flag& f : known)
      if (name == f.name || (f.alias && name == f.alias)) flag = &f;
    if (!flag) throw UsageError{"unknown option " + name};
    if (flag->takes_value && !has_value) {
      if (i + 1 >= args.size()) throw UsageError{std::string(flag->name) + " needs a value"};
      value = args[++i];
    } else if (!flag->takes_value && has_value) {
      throw UsageError{std::string(flag->name) + " takes no value"};
    }
    out.flags[flag->name] = value;
  }
  return out;
}

std::vector<Flag> flags_with(std::vector<Flag> extra) {
  extra.push_back({"--dir", nullptr, true});
  extra.push_back({"--help", "-h", false});
  return extra;
}

int number_flag(const ParsedArgs& p, const char* name, int fallback) {
  auto it = p.flags.find(name);
  if (it == p.flags.end()) return fallback;
  const std::string& v = it->second;
  if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError{std::string(name) + " needs a whole number, not \"" + v + "\""};
  return std::stoi(v);
}

std::string text_flag(const ParsedArgs& p, const char* name, const std::string& fallback) {
  auto it = p.flags.find(name);
  return it == p.flags.end() ? fallback : it->second;
}

void expect_words(const ParsedArgs& p, size_t count, const char* usage) {
  if (p.words.size() != count) throw UsageError{std::string("usage: ") + usage};
}

int shown(std::ostream& out, const char* help) {
  out << help;
  return 0;
}

std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

bool find_door_dir(const ParsedArgs& p, std::string& dir, std::ostream& err) {
  if (auto it = p.flags.find("--dir"); it != p.flags.end()) {
    std::error_code ec;
    if (!fs::is_directory(it->second, ec)) {
      err << "dalvset: --dir " << it->second << " is not a directory\n";
      return false;
    }
    dir = with_slash(it->second);
    return true;
  }
  const char* dalvane = std::getenv("DALVANE");
  if (!dalvane || !*dalvane) {
    err << "dalvset: which door directory? Set DALVANE to the full path of its DALVANE.INI, or give --dir DIR\n";
    return false;
  }
  dir = directory_of(dalvane);
  if (dir.empty()) dir = "./";
  return true;
}

int run_dalvset(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  hw::FileTable files;  // the files the commands open by number
  CommandLine line;
  std::string unknown;
  switch (split_command_line(args, line, unknown)) {
    case Split::Help:
      main_help(out);
      return 0;
    case Split::Version:
      out << "dalvset " << TROVELL_VERSION << "\n";
      return 0;
    case Split::Unknown:
      err << "dalvset: unknown option " << unknown << " before the command\n";
      main_help(err);
      return 2;
    case Split::Command:
      break;
  }
  if (line.command.empty()) {
    main_help(err);
    return 2;
  }
  const Command* command = find_command(line.command);
  try {
    if (!command) throw UsageError{"unknown command \"" + line.command + "\""};
    return command->run(line.rest, out, err);
  } catch (const UsageError& e) {
    err << "dalvset: " << e.message << "\n  "
        << (command && command->run != help_command ? "dalvset " + line.command + " --help shows how"
                                                    : "dalvset --help lists the commands")
        << "\n";
    return 2;
  }
}
