// Waiting without spinning, over the caller's line and the sysop's console
// together. Every wait of the door is one wait of the clock
// (hw::clock().wait): the view is drawn first, what has gathered for the
// caller goes out, and what the wait finds on the line keeps its carrier
// state current. A hang-up seen by any of them is a lost carrier.
#pragma once

namespace hw {

// Blocks until the line or the keyboard may have input, a signal arrives, or
// max_seconds have passed; at once when input is already waiting.
void wait_for_input(double max_seconds);

// One wait of a send the line cannot take whole (a caller who stopped
// reading), for the door's loop that serves the sysop's keys meanwhile: at
// most a second, until the line takes more, the sysop's keyboard has a key
// or a signal comes; then what the line takes is written. A minute of these
// without a byte taken, or a hang-up, ends the call as a lost carrier.
void wait_to_send();

// WAIT's pause: the clock's sleep; nothing is read and no key is served, but
// a hang-up signal, or the line hanging up, ends it as a lost carrier within
// a second.
void pause_seconds(double seconds);

}  // namespace hw
