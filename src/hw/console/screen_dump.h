// The last local screen kept in a file, for the sysop of a node that runs in
// the background and so has nobody at its screen: the program's entry writes
// it on the way out when TROVELL_SCREEN_DUMP names a file. A name ending in
// .ans gets the rows with their colours and blink as ANSI sequences, so that
// cat shows what the local screen showed; any other name gets the characters
// alone. Both are UTF-8, as the sysop's terminal reads it.
#pragma once

#include <string>

#include "hw/console/screen.h"

namespace hw {

// 25 rows of 80 characters, each ending in a line feed.
std::string screen_as_text(const Screen& screen);
// Every row starts from the normal colours and ends with them, so no colour
// runs on past the screen; blank cells at a row's end whose background is
// black are left out.
std::string screen_as_ansi(const Screen& screen);
// Writes the screen to path in the form its name asks for. Whatever the
// sysop did not mean to be filled (a FIFO, a link, another user's file) and a
// file that cannot be written are left as they are: the text says why, for
// the sysop; empty when the screen was written.
std::string dump_screen(const std::string& path, const Screen& screen);

}  // namespace hw
