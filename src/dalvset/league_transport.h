// The league's transports: how a record leaves the board (a file echo's TIC
// or an echomail packet for the uplink) and where records arrive (the
// league's file area, a *.MSG directory, a JAM base or a text file).
#pragma once

#include <string>
#include <vector>

#include "dalvset/league_config.h"

namespace league {

struct Inbound {
  std::string where;  // file path or "msg:DIR/12.MSG" etc.
  std::string text;
};

// Hands one record (its full text, LF line ends) to the configured transport.
// Throws std::runtime_error with a message for the sysop on failure.
void send_record(const Config& config, const std::string& record_text);

// Everything that may hold records in the configured inbox; the caller finds
// and checks the records inside each text. A damaged item is skipped with a
// note in problems, never throws for one item.
std::vector<Inbound> collect_inbound(const Config& config, std::vector<std::string>& problems);

}  // namespace league
