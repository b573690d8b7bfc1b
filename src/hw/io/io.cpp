#include "hw/io/io.h"

#include "hw/console/console.h"
#include "hw/console/cursor_position.h"
#include "hw/io/wait.h"
#include "hw/line/comm.h"

// The local flag is the console's to keep (it follows the door's session):
// the line gets SENDTEXT's bytes while it says a caller is remote.
void SENDTEXT(std::string_view text) {
  hw::write_local(text);
  if (hw::console().remote()) SENDRAW(text);
}

void GOTOXY(int16_t row, int16_t col) {
  hw::local_screen().set_cursor(row, col);
  if (hw::console().remote()) SENDRAW(hw::cursor_position(row, col));
}

void SETLOCAL(const bool* flag) { hw::console().follow_local_flag(flag); }

// The sysop types in bursts: a key taken makes the keyboard be asked again
// at the next look (see the console), so the rest of a burst is seen as one.
int KEYREAD() {
  for (;;) {
    if (int k = hw::take_key(); k != 0) return k;
    hw::wait_for_input(1.0);
  }
}

// Looks without taking and without testing the carrier. A received 0 and an
// empty buffer look the same here.
int16_t KEYPEEK() {
  if (int k = KEYREADY(); k != 0) return static_cast<int16_t>(k);
  return hw::comm_peek_next();
}
