#include "hw/console/cell_store.h"

#include <algorithm>

namespace hw {

const Cell& CellStore::cell(int row, int col) const {
  row = std::clamp(row, 1, kRows);
  col = std::clamp(col, 1, kCols);
  return cells_[(row - 1) * kCols + (col - 1)];
}

void CellStore::set_cell(int row, int col, Cell c) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  at(row, col) = c;
  changed();
}

std::string CellStore::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= kCols; ++c) text.push_back(static_cast<char>(cell(row, c).ch));
  return text;
}

void CellStore::set_cursor_shown(bool on) {
  cursor_visible_ = on;
  changed();
}

void CellStore::clear_rows(int first, int last, uint8_t attr) {
  for (int r = std::max(first, 1); r <= std::min(last, kRows); ++r)
    for (int c = 1; c <= kCols; ++c) at(r, c) = Cell{' ', attr};
  changed();
}

// The rows lie one after another: a scroll is one move of the rows below
// the first, as a long listing scrolls at every line end.
void CellStore::scroll_up(int first, int last, uint8_t attr) {
  if (first < last) std::copy(&at(first + 1, 1), &at(last, 1) + kCols, &at(first, 1));
  std::fill(&at(last, 1), &at(last, 1) + kCols, Cell{' ', attr});
  changed();
}

}  // namespace hw
