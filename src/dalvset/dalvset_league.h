// dalvset league: the board's part in a league of boards, whose best players
// meet in one network top ten carried by the FTN networks the boards run.
//   init      makes the board's key (TROVELL/LEAGUE.KEY, mode 0600)
//   export    sends the board's record when its ledger changed, or weekly
//   import    takes the records that arrived, writes TROVELL/LEAGUE.SCR
//   status    boards, last heard, refusals
//   trust     pins a board's key by hand
//   reset     a new season for this board (a higher epoch)
//   exclude   keeps a player out of what is sent
//   roster    (the coordinator) signs the roster of members and bans
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

int league_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The network top ten as a bulletin (dalvset scores --league).
int dalvset_league_scores(const std::string& door_dir, bool ansi, const std::string& output_path, std::ostream& out,
                          std::ostream& err);
