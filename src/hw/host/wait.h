// Waiting without spinning. Every wait of the door is one wait of the clock
// (hw::clock().wait): the view is drawn first, what has gathered for the
// caller goes out, and what the wait finds on the line keeps its carrier
// state current. A hang-up seen by any of them is a lost carrier.
#pragma once

namespace hw {

// Blocks until the line or the keyboard may have input, a signal arrives, or
// max_seconds have passed; at once when input is already waiting.
void wait_for_input(double max_seconds);

// A send that cannot go on (a caller who stopped reading): waits at most a
// second for fd to take more, serving the sysop's keys and the watchers
// meanwhile, so that F8 still ends the call. The seconds spent waiting for
// the line, without the time the sysop's keys took.
double wait_to_send(int fd);
// How many times a send has waited so far (wait_to_send): a mark for telling
// whether a send had to wait for its line.
unsigned long sends_waited();

// WAIT's pause: the clock's sleep; nothing is read and no key is served, but
// a hang-up signal, or the line hanging up, ends it as a lost carrier within
// a second.
void pause_seconds(double seconds);

// What serves the sysop's keys while a send waits (the door's input layer);
// without it, only the watchers are served.
void set_send_wait_keys(void (*serve)());

}  // namespace hw
