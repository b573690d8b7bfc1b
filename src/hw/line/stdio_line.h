// Standard input and output as the caller's line, for boards that run a door
// with the caller on them (often a pseudo-terminal the board made, or pipes).
// A terminal there is put in raw mode for the call (its echo off: the door
// echoes itself) and given back as it was on every way out, a crash or an
// exit() included; it has carrier until its input ends or it hangs up. That
// terminal is the caller's: the program's entry keeps the sysop's view off it.
#pragma once

#include <memory>

#include "hw/line/line.h"

namespace hw {

// nullptr when standard input or output is not open.
std::unique_ptr<Line> stdio_line();

}  // namespace hw
