// Telnet framing (RFC 854) in front of another line, through libtelnet: what
// the door sends has every FFh byte doubled; what the caller sends reaches the
// door without commands, negotiations or subnegotiations, however the reads
// split them, and with CR NUL and CR LF as the one Enter they stand for. At
// the start the door offers to echo and to suppress go-ahead, which puts the
// caller's terminal in character mode; any other option is refused, and
// every subnegotiation the caller sends is dropped unread, so that nothing
// the caller sends can switch on compression or any other option.
#pragma once

#include <memory>

#include "hw/line/line.h"

namespace hw {

std::unique_ptr<Line> telnet_filter(std::unique_ptr<Line> inner);

}  // namespace hw
