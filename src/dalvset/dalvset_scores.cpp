#include "dalvset/dalvset_scores.h"

#include <ostream>

#include "dalvset/dalvset_cli.h"
#include "dalvset/dalvset_door.h"
#include "dalvset/dalvset_league.h"
#include "game/bulletin.h"

namespace {

constexpr const char* kScoresHelp =
    R"(Usage: dalvset [--dir DIR] scores [--league] [--ansi] [--output FILE]

Prints the top ten of the score file (TROVELL/TROVELL.SCR) as a bulletin for
the board: the places as the door's score screen shows them, in plain text,
or with --ansi in the door's colours inside the double-line frame of its
screens. Both are in the PC character set with CR LF line ends, as board
bulletins are. A NUL in a name is a blank; any other control character in a
name is shown as ^ and a letter.

For a bulletin kept up to date by the door itself after every game, set
trovell bulletin= in DALVANE.INI instead.

Options:
  --league            the league's network top ten (TROVELL/LEAGUE.SCR,
                      written by dalvset league import) instead
  --ansi              colours and the frame (for an .ANS bulletin)
  -o, --output FILE   write FILE instead of standard output: the whole
                      bulletin is written beside it and renamed over it, so
                      a board never shows half a file
)";

bool read_score_file(const std::string& path, std::string& bytes, std::ostream& err) {
  if (!hw::file_readable(path)) {
    err << "dalvset: no score file at " << path
        << "\n  The door makes it at its first start. Is DALVANE (or --dir) right?\n";
    return false;
  }
  return read_shared_file(path, bytes, err);
}

}  // namespace

int dalvset_scores(const std::string& door_dir, bool ansi, const std::string& output_path, std::ostream& out,
                   std::ostream& err) {
  std::string path = score_file_path(door_dir), bytes;
  if (!read_score_file(path, bytes, err)) return 1;
  std::string bulletin =
      score_bulletin(score_table_from_bytes(bytes), ansi ? BulletinForm::Ansi : BulletinForm::Plain);
  if (output_path.empty()) {
    out << bulletin;
    return 0;
  }
  if (output_path.rfind(door_dir, 0) == 0 && !door_dir.empty()) warn_if_not_owner(door_dir, err);
  bool there_before = hw::file_readable(output_path);
  try {
    hw::file_replace_atomically(output_path, bulletin);
    if (!there_before) give_to_directory_owner(output_path);
  } catch (const RunTimeError& e) {
    err << "dalvset: cannot write " << output_path << ": " << failure_text(e) << "\n";
    return 1;
  }
  return 0;
}

int scores_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs p = parse_args(args, flags_with({{"--ansi", nullptr, false},
                                              {"--output", "-o", true},
                                              {"--league", nullptr, false}}));
  if (p.has("--help")) return shown(out, kScoresHelp);
  expect_words(p, 0, "dalvset scores [--league] [--ansi] [--output FILE]");
  std::string dir;
  if (!find_door_dir(p, dir, err)) return 1;
  if (p.has("--league")) return dalvset_league_scores(dir, p.has("--ansi"), text_flag(p, "--output", ""), out, err);
  return dalvset_scores(dir, p.has("--ansi"), text_flag(p, "--output", ""), out, err);
}
