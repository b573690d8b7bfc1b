#include "door/output.h"

#include <array>
#include <string_view>

#include "door/access.h"
#include "door/ansi.h"
#include "door/input.h"
#include "door/door_state.h"
#include "door/more.h"
#include "door/session.h"
#include "hw/console/console.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"

namespace {

constexpr char kColourChars[7] = {'~', '`', '@', '^', '|', '{', '}'};
// The bright and the normal-intensity sequence of each colour, in that order.
constexpr std::array<const char*, 7> kBright = {ansi::kBrightBlue,    ansi::kBrightGreen,  ansi::kBrightCyan,
                                                ansi::kBrightRed,     ansi::kBrightMagenta, ansi::kBrightYellow,
                                                ansi::kBrightWhite};
constexpr std::array<const char*, 7> kNormal = {ansi::kBlue,    ansi::kGreen,  ansi::kCyan, ansi::kRed,
                                                ansi::kMagenta, ansi::kYellow, ansi::kWhite};

void replace_all(std::string& text, const std::string& code, const std::string& sequence, bool ansi) {
  int16_t changed = 0, error = 0;
  REPLACST(text, code, ansi ? sequence : std::string(), changed, error);
}

// Centres what follows the first "||" on an 80-column line. Code characters
// count as columns, as they always have.
void centre(std::string& text) {
  size_t at = text.find("||");
  if (at == std::string::npos) return;
  std::string rest = text.substr(at + 2);
  long half = static_cast<long>(rest.size()) / 2;
  long before = std::max(0L, 39 - half), after = std::max(0L, 40 - half);
  text = std::string(static_cast<size_t>(before), ' ') + rest + std::string(static_cast<size_t>(after), ' ');
}

// The screen that has taken the messages over: the run's (door/door_state.h).
DoorMessageSink& door_message_sink() { return door_state().door_message_sink; }

// Every code, the centring and the line end hold one of these: a text
// without any (most of a listing, every echo) comes out as it went in. A
// table, as this is asked of every byte the door shows.
constexpr std::array<bool, 256> kMarkupChars = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("~`@^|{}\\")) table[c] = true;
  return table;
}();

bool has_markup(std::string_view text) {
  for (unsigned char c : text)
    if (kMarkupChars[c]) return true;
  return false;
}

}  // namespace

void door_message(const std::string& text, bool sysop_only) {
  if (DoorMessageSink& sink = door_message_sink())
    sink(text, sysop_only);
  else if (sysop_only)
    hw::write_local(text);
  else
    SENDTEXT(text);
}

bool door_messages_taken_over() { return static_cast<bool>(door_message_sink()); }

DoorMessagesTakenOver::DoorMessagesTakenOver(DoorMessageSink sink) : previous_(std::move(door_message_sink())) {
  door_message_sink() = std::move(sink);
}

DoorMessagesTakenOver::~DoorMessagesTakenOver() { door_message_sink() = std::move(previous_); }

std::string expand_markup(std::string_view source, bool ansi) {
  std::string text(source);
  if (!has_markup(source)) return text;
  centre(text);
  replace_all(text, "``", "\r\n", true);  // CR LF in both modes, whatever crlf holds
  // Longer codes go first, so a prefix always binds to the character after it.
  for (int i = 0; i < 7; ++i)
    replace_all(text, std::string("%*") + kColourChars[i], std::string(kNormal[i]) + ansi::kBlink, ansi);
  for (int i = 0; i < 7; ++i)
    replace_all(text, std::string("%") + kColourChars[i], std::string(kBright[i]) + ansi::kBlink, ansi);
  replace_all(text, "%\\", std::string(ansi::kBlackOnWhite) + ansi::kBlink, ansi);
  for (int i = 0; i < 7; ++i) replace_all(text, std::string("*") + kColourChars[i], kNormal[i], ansi);
  for (int i = 0; i < 7; ++i) replace_all(text, std::string(1, kColourChars[i]), kBright[i], ansi);
  replace_all(text, "\\\\", ansi::kBlackOnWhite, ansi);
  return text;
}

void color_print(std::string_view text, int16_t bell, int16_t line_end) {
  // Most texts hold no markup: they are sent as they are, with no copy made.
  if (has_markup(text))
    SENDTEXT(expand_markup(text, session().ansi_mode == 1));
  else
    SENDTEXT(text);
  if (line_end == kEndLine) new_lines(1);
  if (bell == kBell && !session().local_mode) SENDCHAR(7);
  send_what_waits(SendUntil::LessThanAPiece);
}

void ansi_print(std::string_view text) {
  if (session().ansi_mode == 1) SENDTEXT(text);
}

void new_lines(int16_t count) {
  // Counted in int: the smallest int16 count, decreased, would wrap round to
  // the largest and write thousands of line ends instead of one.
  int remaining = count;
  do {
    SENDTEXT(session().crlf);
    send_what_waits(SendUntil::LessThanAPiece);
    more_prompt();
  } while (--remaining > 0);
}

void erase_chars(int16_t count) {
  std::string text;
  for (int i = 0; i < std::max<int>(count, 1); ++i) text += "\b \b";
  SENDTEXT(text);
}

// Today's terminals clear on ESC [2J but leave the cursor where it was, and
// take a form feed for a line feed; the terminals of old homed on both. So
// the clear is followed by a cursor home, which those ignore, and a layout
// that positions the cursor is cleared the ANSI way even without colour.
// The plain-text layout keeps its form feed, and the ANSI clear and home
// after it clear a terminal of today too; a BBS terminal, cleared and homed
// by the form feed already, shows the same.
void clear_screen() {
  CLEARWINDOW();
  if (session().local_mode) return;
  if (session().ansi_mode == 1)
    SENDRAW(session().ansi_cls + ansi::kCursorHome);
  else if (session().mono_layout)
    SENDRAW(std::string(ansi::kClearScreen) + ansi::kCursorHome);
  else if (session().plain_layout)
    SENDRAW(std::string("\f") + ansi::kClearScreen + ansi::kCursorHome);
  else
    SENDCHAR(12);
}
