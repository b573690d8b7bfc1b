// Everything the door says goes through here: text in the door's colour
// markup, expanded to ANSI sequences for a colour caller or stripped for a
// plain one, written to the local screen and the caller at once.
//
// Markup: ~ blue, ` green, @ cyan, ^ red, | magenta, { yellow, } white (bright;
// "*" before one gives normal intensity, "%" blinking, "%*" both); "\\" black
// on white ("%\" blinking); two grave accents a line end; "||" centres the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// color_print's two flags by name: whether a remote caller hears the bell
// after the text, and whether a line end (new_lines) follows it.
constexpr int16_t kNoBell = 0, kBell = 1;
constexpr int16_t kSameLine = 0, kEndLine = 1;

void color_print(std::string_view text, int16_t bell, int16_t line_end);
void ansi_print(std::string_view text);
void new_lines(int16_t count);
void erase_chars(int16_t count);
void clear_screen();

// What the door has to say on its own account between two keys (the
// five-minute warning, a refused shell): for the caller and the sysop, or
// for the sysop alone. Written where the cursor stands, unless a screen that
// must stay whole while a field is typed in it (the quiz frame) has taken
// such messages over for that time.
void door_message(const std::string& text, bool sysop_only = false);
using DoorMessageSink = std::function<void(const std::string& text, bool sysop_only)>;
// A screen that must stay whole (the quiz frame) is up now.
bool door_messages_taken_over();
class DoorMessagesTakenOver {
 public:
  explicit DoorMessagesTakenOver(DoorMessageSink sink);
  ~DoorMessagesTakenOver();
  DoorMessagesTakenOver(const DoorMessagesTakenOver&) = delete;
  DoorMessagesTakenOver& operator=(const DoorMessagesTakenOver&) = delete;

 private:
  DoorMessageSink previous_;
};

// The markup expanded for the terminal mode, as color_print writes it.
std::string expand_markup(std::string_view text, bool ansi);
