// Key and line input. poll_key merges the caller's bytes and the local
// keyboard, serving the sysop's keys on the way; it never waits. Every wait
// for input is a loop around it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "door/caller_keys.h"
#include "hw/console/keys.h"

// What poll_key hands out: a key in the numbering of hw/console/keys.h, or
// one of these, which are no key.
constexpr int16_t kKeyNothing = 0;
constexpr int16_t kKeyStatusChanged = -2;
// A cursor, editing or function key of the caller's terminal, its escape
// sequence taken whole (door/caller_keys.h): one key press that types nothing.
constexpr int16_t kKeyCallerSequence = CallerKeys::kSequence;

int16_t poll_key();
// The caller's next whole key press, or 0; the local keyboard is not looked
// at (the chat takes each side's keys in turn, a line end throws type-ahead
// away).
int16_t next_caller_key();
void line_input(std::string& field);

// A field typed into a screen that must stay whole (the quiz frame). A chat
// or a shell that breaks into the typing draws over that screen, and the
// Enter it hands back is the sysop's, not the caller's: the screen is drawn
// again and the same field asked on with what was typed so far. Messages
// the door has between keys go to the screen's own place for them. Both
// leave the cursor after the text typed so far. Without a redraw, a break's
// Enter ends the field as it ends any other.
struct FieldScreen {
  std::function<void(const std::string& typed)> redraw;
  std::function<void(const std::string& text, bool sysop_only, const std::string& typed)> show_message;
  std::string typed;  // as typed, trailing blanks included; kept up to date
};
void line_input(std::string& field, FieldScreen& screen);

// How many times a chat or a shell has broken into the door's waits so far.
int sysop_breaks();
std::string trim_field(const std::string& text);
void ini_value(const std::string& line, const std::string& key, std::string& value);

// Blocks until the line or the keyboard may have input (at most a second, and
// no longer than a begun sequence of the caller's may wait for its next
// byte), so that no wait loop spins.
void wait_for_key();

// What the door sent and the line has not taken (a caller who stopped
// reading): waits for the line, serving the sysop's keys meanwhile (F8 still
// ends the call), until less than a piece of output waits, or all of it is
// written. The door's output calls it after every text, its waits before
// they wait.
enum class SendUntil { LessThanAPiece, AllWritten };
void send_what_waits(SendUntil until);
