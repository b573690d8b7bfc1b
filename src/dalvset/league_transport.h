// The league's transports: how a board's record leaves it (a file echo's TIC
// or a data echo's packet, queued for the uplink) and where records arrive
// (the league's file area, a *.MSG directory, a JAM base or a text file).
// The league commands call these two; what a record holds and whether to
// believe it is theirs to decide.
#pragma once

#include <string>
#include <vector>

#include "dalvset/league_config.h"

namespace league {

// One item of the inbox that may hold records: where names it for the log
// (a file's path, "msg:DIR/12.MSG", "jam:BASE#3", "text:FILE").
struct Inbound {
  std::string where;
  std::string text;
};

// Hands one record (its full text, LF line ends) to the configured transport.
// Throws std::runtime_error with a message for the sysop on failure (a node
// that stays busy, an outbound that is missing, a setting left out).
void send_record(const Config& config, const std::string& record_text);

// Everything that may hold records in the configured inbox; the caller finds
// and checks the records inside each text. A damaged item is skipped with a
// note in problems; one item never makes the whole read fail.
std::vector<Inbound> collect_inbound(const Config& config, std::vector<std::string>& problems);

}  // namespace league
