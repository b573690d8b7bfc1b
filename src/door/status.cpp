#include "door/status.h"

#include <string>

#include "door/door_state.h"
#include "door/numbers.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"

namespace {

constexpr uint8_t kStatusAttr = 0x1F;  // bright white on blue
constexpr int kFirstRow = 24;
constexpr int kSecondRow = 25;
constexpr int kClockColumn = 75;
constexpr int kClockRefreshSeconds = 60;

// Values longer than their columns are cut to them, so every field after
// them stays in its place.
std::string left(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::string right(const std::string& text, size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  return std::string(width - text.size(), ' ') + text;
}

int16_t cursor_at(int row, int col) { return static_cast<int16_t>((row - 1) * 256 + (col - 1)); }

// "[ title ]" in 25 columns; a long title is cut so the brackets stay.
std::string title_field() { return left("[ " + session().door_title.substr(0, 21) + " ]", 25); }

std::string caller_row() {
  std::string speed = session().local_mode ? "Local" : std::to_string(session().caller_baud);
  return right(std::to_string(session().node_number), 2) + " (" + right(speed, 6) + ") " +
         left(session().user_name, 30) + title_field() + left(session().start_clock, 5) + "  " +
         left(session().clock_text, 5);
}

std::string counters_row() {
  return " " + session().last_call_date + "  TO =" + number_text(session().times_on) + "    Level =" +
         number_text(session().security_level) + "    U =" + number_text(session().uploads) + "    D =" +
         number_text(session().downloads) + "      [End]=Keys";
}

std::string keys_row_1() { return "            [F5] = Dos Shell        [F8] = Twit            [F10] = Chat"; }

std::string keys_row_2() {
  // 24 and 25 are the PC's up and down arrows.
  return "          [Home] = User Info      [CF10] = Answer Page      [\x18\x19] = Time";
}

std::string address_row() {
  return " " + left(session().user_city, 29) + "   Home : " + session().home_phone + "   Bus : " + session().work_phone;
}

// The password itself is never shown: one asterisk stands for each character.
std::string account_row() {
  return " Pwrd : " + left(std::string(session().user_password.size(), '*'), 12) + "     Subscription : " +
         session().expiry_date + "       Page :" + number_text(session().page_length);
}

// WRITEAT neither wraps nor scrolls: a row is cut at the screen's edge.
void write_row(int row, const std::string& text) {
  SETCURSOR(cursor_at(row, 1));
  WRITEAT(text.substr(0, hw::kCols));
}

// When the clock was last drawn: the run's (door/door_state.h).
DoorState::StatusClock& refresh() { return door_state().status_clock; }

}  // namespace

void STATUS(int16_t view) {
  if (session().bbs_type == "LOCAL") return;
  session().clock_text = clock_hhmm();
  int16_t cursor = GETCURSOR();
  hw::local_screen().clear_rows(kFirstRow, kSecondRow, kStatusAttr);
  if (view == 0) {
    write_row(kFirstRow, caller_row());
    write_row(kSecondRow, counters_row());
  } else if (view == 2) {
    write_row(kFirstRow, keys_row_1());
    write_row(kSecondRow, keys_row_2());
  } else if (view == 4) {
    write_row(kFirstRow, address_row());
    write_row(kSecondRow, account_row());
  }
  session().status_user_shown = view == 0;
  SETCURSOR(cursor);
}

// The shown time may lag the real minute by up to 59 seconds; a redraw of
// view 0 always shows the time now.
void clock_update() {
  DoorState::StatusClock& clock = refresh();
  int32_t now = GETTIME();
  if (!clock.started) {
    clock = DoorState::StatusClock{true, now};
    return;
  }
  if (!session().status_user_shown) return;
  if (seconds_between(clock.last, now) < kClockRefreshSeconds) return;
  clock.last = GETTIME();
  session().clock_text = clock_hhmm();
  int16_t cursor = GETCURSOR();
  SETCURSOR(cursor_at(kFirstRow, kClockColumn));
  WRITEAT(session().clock_text);
  SETCURSOR(cursor);
}
