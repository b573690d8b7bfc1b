// What a board brings on the door's standard input, made into the keys a
// caller on a line sends. Sits in front of the standard I/O line only: a
// telnet socket has its own framing (telnet_filter.h) and a serial line
// carries a terminal's keys as they are.
//
// Line ends: a board that hands the door a terminal in line mode (its own
// console, say) turns Enter into a lone LF, and a board that passes a telnet
// caller's bytes on brings CR LF or CR NUL. Each of them is one Enter, a CR,
// however the reads split them.
//
// Telnet leftovers: a board that takes only the telnet commands out of its
// caller's bytes lets the subnegotiations' contents through (a client's
// window size, its terminal type). No caller's keyboard sends them, and
// typed at a prompt they would be answers nobody gave, so they are dropped:
// - a NUL that does not follow a CR (a window size begins with one, and so
//   does every IS reply) and what arrives with it: in the same read, or
//   less than kLeftoverSeconds after it;
// - SB (FAh) up to its SE (F0h), for a board that drops the IAC bytes alone.
//
// Escape sequences are not read here: an ESC and the bytes after it are
// keys like any other, which the door's key reader (door/caller_keys.h)
// makes into key presses. This filter's units are telnet's and the line
// ends', whose grammar has nothing in common with a control sequence's.
#pragma once

#include <memory>
#include <string>

#include "hw/line/line.h"

namespace hw {

class StdioKeysFilter : public LineFilter {
 public:
  explicit StdioKeysFilter(std::unique_ptr<Line> inner) : LineFilter(std::move(inner)) {}

  long receive(uint8_t* buf, size_t max) override;

  // A board passes one subnegotiation on within milliseconds; a caller's
  // next key comes later than this.
  static constexpr double kLeftoverSeconds = 0.5;
  // Longer than any window size, terminal type or environment a client
  // sends; past it the bytes are the caller's again.
  static constexpr size_t kLeftoverBytes = 256;

 private:
  enum class Leftover { None, ForItsTime, UntilSe };

  // before and after: the clock on either side of the read that brought
  // the byte, so that its arrival lies between them.
  void take(uint8_t byte, double before, double after);
  bool drop_leftover(uint8_t byte, double after);
  void take_line_end_or_key(uint8_t byte);

  std::string keys_;  // for the door, not taken yet
  bool after_cr_ = false;
  Leftover leftover_ = Leftover::None;
  double leftover_since_ = 0;  // no later than its first byte came
  bool leftover_this_read_ = false;
  size_t leftover_bytes_ = 0;
};

std::unique_ptr<Line> stdio_keys_filter(std::unique_ptr<Line> inner);

}  // namespace hw
