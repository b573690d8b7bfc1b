// What the league's senders share: the board's and the uplink's addresses
// read from the settings, with a message for the sysop when one is wrong.
#pragma once

#include <string>

#include "dalvset/league_address.h"
#include "dalvset/league_config.h"

namespace league {

struct Route {
  FtnAddress board;
  FtnAddress uplink;
  std::string outbound;  // a full path ending in '/'; empty with a filebox
};

// Throws std::runtime_error naming the setting that is missing or wrong.
Route route_of(const Config& config);

// Only printable 7-bit characters, for header lines (TIC Desc, the origin
// line) that any reader on the way must be able to show.
std::string printable(const std::string& text);

}  // namespace league
