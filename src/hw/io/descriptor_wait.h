// A wait for the sysop's keyboard or one descriptor of the caller's own, for
// programs that keep a connection beside the keyboard (dalvset watch and its
// node's socket) rather than the door's line.
#pragma once

namespace hw {

// Blocks for at most max_seconds until the local keyboard has a key, fd is
// readable (or writable too, when asked), or a signal arrives. fd below 0 is
// left out.
void wait_for_keyboard_or(int fd, bool writable, double max_seconds);

}  // namespace hw
