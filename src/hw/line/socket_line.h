// A TCP socket as the caller's line: the descriptor a board names in
// DOOR32.SYS or with SOCKET=<n>, or a connection the door makes itself to a
// loopback port the board offers the caller on (SOCKET=127.0.0.1:<port>). It
// has carrier while the far end is connected; the far end closing or
// resetting the connection is a lost carrier.
// Telnet framing, where the board leaves it to the door, is a filter in front
// of this line (telnet_filter.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hw/line/line.h"

namespace hw {

// nullptr when the descriptor is not an open socket.
std::unique_ptr<Line> socket_line(int fd);

// A port on this machine's loopback interface. Only 127.0.0.0/8 and ::1 are
// taken: the caller's line is the board's, on the same machine, and the door
// must never be pointed at a connection out of it.
struct LoopbackPort {
  bool v6 = false;
  uint8_t address[16] = {};  // network order; the first 4 bytes for IPv4
  uint16_t port = 0;
};

// Reads "A.B.C.D:PORT", "[IPV6]:PORT" or "LOCALHOST:PORT" (in any case: the
// loopback 127.0.0.1; no other name is looked up) into out. The answer is ""
// when text is a loopback port, otherwise why it is not one: "not an address
// and a port", "not a loopback address" or "a name other than localhost".
std::string parse_loopback_port(const std::string& text, LoopbackPort& out);

// Connects to the port, waiting at most max_seconds for the board to accept.
// nullptr when nobody listens there or the wait ran out.
std::unique_ptr<Line> socket_line_connect(const LoopbackPort& to, double max_seconds = 10.0);

}  // namespace hw
