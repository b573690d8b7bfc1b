// FidoNet addresses as the league's transports use them: zone:net/node, a
// point after a dot, a domain after an at sign (kept apart: BSO names and
// packet headers have no room for it).
#pragma once

#include <optional>
#include <string>

namespace league {

struct FtnAddress {
  int zone = 0, net = 0, node = 0, point = 0;
  std::string domain;

  // 21:3/110, with .5 for a point; no domain.
  std::string text() const;
  // 3/110 (FTS-0004's two-dimensional form for SEEN-BY and PATH).
  std::string net_node() const;
};

// Zone, net and node are needed; each number 0 to 65535 (zone and net from 1).
std::optional<FtnAddress> parse_ftn_address(const std::string& text);

}  // namespace league
