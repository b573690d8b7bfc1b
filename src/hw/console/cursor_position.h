// The ANSI cursor position, ESC [ row ; column H, the one sequence that
// places the cursor on the caller's screen and the local one alike.
#pragma once

#include <string>

namespace hw {

inline std::string cursor_position(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// The same place in its short form where the column is the first one
// (ESC [ row H), as the drawn screens send it.
inline std::string cursor_position_short(int row, int col) {
  return col == 1 ? "\x1b[" + std::to_string(row) + "H" : cursor_position(row, col);
}

}  // namespace hw
