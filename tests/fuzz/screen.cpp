// The local screen fed what a caller's name, a drop file or a question may
// carry, the way the door feeds it. The first byte chooses the way: the bytes
// straight to the screen, through the colour markup for a colour or a plain
// caller, or through the text window that keeps the status rows free. The
// screen takes runs of bytes at once: fed in writes of any size it must end
// as it does fed one byte at a time.
#include <algorithm>
#include <string>

#include "door/output.h"
#include "fuzz/support/fuzz_check.h"
#include "hw/console/console.h"
#include "hw/console/screen.h"

namespace {

constexpr std::string_view kColourCodes = "~`@^|{}";

void check_cursor(const hw::Screen& s) {
  FUZZ_CHECK(s.cursor_row() >= 1 && s.cursor_row() <= hw::kRows && s.cursor_col() >= 1 && s.cursor_col() <= hw::kCols,
             "the cursor is at " + std::to_string(s.cursor_row()) + "," + std::to_string(s.cursor_col()));
}

bool same_screen(const hw::Screen& a, const hw::Screen& b) {
  for (int r = 1; r <= hw::kRows; ++r)
    for (int c = 1; c <= hw::kCols; ++c)
      if (!(a.cell(r, c) == b.cell(r, c))) return false;
  return a.cursor_row() == b.cursor_row() && a.cursor_col() == b.cursor_col() && a.attr() == b.attr() &&
         a.bells() == b.bells();
}

void to_screen(std::string_view bytes) {
  hw::Screen s;
  for (char b : bytes) {
    s.put(static_cast<uint8_t>(b));
    check_cursor(s);
  }
  // Cut where the bytes themselves say, so that sequences also come split.
  hw::Screen runs;
  for (size_t at = 0; at < bytes.size();) {
    size_t len = 1 + static_cast<uint8_t>(bytes[at]) % 37;
    runs.write(bytes.substr(at, len));
    at += len;
  }
  FUZZ_CHECK(same_screen(runs, s), "written in runs the screen differs from byte by byte: " + fuzz::visible(bytes));
}

// Nothing of the markup is left for the terminal to show, and a plain caller
// gets no escape sequence the text did not hold already.
std::string through_markup(std::string_view bytes, bool ansi) {
  std::string text = expand_markup(std::string(bytes), ansi);
  FUZZ_CHECK(text.find_first_of(kColourCodes) == std::string::npos,
             "a colour code is left in " + fuzz::visible(text));
  if (!ansi)
    FUZZ_CHECK(std::count(text.begin(), text.end(), '\x1b') <= std::count(bytes.begin(), bytes.end(), '\x1b'),
               "the plain form of the markup has escape sequences of its own: " + fuzz::visible(text));
  return text;
}

std::string status_rows(const hw::Screen& s) { return s.row_text(hw::kRows - 1) + s.row_text(hw::kRows); }

// The text window scrolls rows 1 to 23 and never writes on the status rows;
// only a whole-screen clear reaches them. The rows are compared at each J,
// the final byte of a clear, and at the end.
void put_status_rows(hw::Screen& s) {
  const std::string kStatus = "STATUS LINE";
  for (int row : {hw::kRows - 1, hw::kRows})
    for (size_t i = 0; i < kStatus.size(); ++i)
      s.set_cell(row, static_cast<int>(i) + 1, hw::Cell{static_cast<uint8_t>(kStatus[i]), 0x70});
}

void through_window(std::string_view bytes) {
  hw::Console byte_at_a_time;
  hw::Screen& s = byte_at_a_time.screen();
  put_status_rows(s);
  std::string status = status_rows(s);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bool clear_may_end = bytes[i] == 'J';
    if (clear_may_end)
      FUZZ_CHECK(status_rows(s) == status, "text before byte " + std::to_string(i) + " wrote on the status rows: " +
                                               fuzz::visible(status_rows(s)));
    hw::write_local(bytes.substr(i, 1));
    check_cursor(s);
    FUZZ_CHECK(s.cursor_row() <= hw::kWindowRows, "the cursor rests on the status rows");
    if (clear_may_end && status_rows(s) != status) {
      FUZZ_CHECK(status_rows(s) == std::string(2 * hw::kCols, ' '),
                 "a clear left the status rows as " + fuzz::visible(status_rows(s)));
      status = status_rows(s);
    }
  }
  FUZZ_CHECK(status_rows(s) == status, "the text wrote on the status rows: " + fuzz::visible(status_rows(s)));
  const hw::Screen byte_by_byte = s;
  hw::Console at_once;
  put_status_rows(at_once.screen());
  hw::write_local(bytes);
  FUZZ_CHECK(same_screen(at_once.screen(), byte_by_byte),
             "the window written at once differs from byte by byte: " + fuzz::visible(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes = fuzz::as_text(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0: to_screen(bytes); break;
    case 1: to_screen(through_markup(bytes, true)); break;
    case 2: to_screen(through_markup(bytes, false)); break;
    case 3: through_window(through_markup(bytes, true)); break;
  }
  return 0;
}
