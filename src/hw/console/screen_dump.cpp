#include "hw/console/screen_dump.h"

#include <algorithm>
#include <cctype>

#include "hw/host/cp437.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"

namespace hw {
namespace {

// PC colour numbers (blue in bit 0, red in bit 2) as ANSI numbers (red in
// bit 0, blue in bit 2).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Attribute byte: bits 0-2 foreground, bit 3 bright, bits 4-6 background,
// bit 7 blink.
std::string sgr_of(uint8_t attr) {
  std::string sgr = "\x1b[0;";
  if (attr & 0x08) sgr += "1;";
  if (attr & 0x80) sgr += "5;";
  sgr += std::to_string(30 + kPcToAnsi[attr & 7]) + ";" + std::to_string(40 + kPcToAnsi[(attr >> 4) & 7]) + "m";
  return sgr;
}

// A cell that shows nothing once the row's colours are reset.
bool blank_on_black(const Cell& cell) {
  bool blank = cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF;
  return blank && (cell.attr & 0x70) == 0;
}

int last_shown_column(const Screen& screen, int row) {
  int last = kCols;
  while (last > 0 && blank_on_black(screen.cell(row, last))) --last;
  return last;
}

bool names_ansi_file(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".ans";
}

}  // namespace

std::string screen_as_text(const Screen& screen) {
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) text += utf8_of_cp437(screen.cell(r, c).ch);
    text += "\n";
  }
  return text;
}

std::string screen_as_ansi(const Screen& screen) {
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    int last = last_shown_column(screen, r);
    int attr = -1;  // none chosen yet on this row
    for (int c = 1; c <= last; ++c) {
      const Cell& cell = screen.cell(r, c);
      if (cell.attr != attr) text += sgr_of(cell.attr);
      attr = cell.attr;
      text += utf8_of_cp437(cell.ch);
    }
    text += "\x1b[0m\n";
  }
  return text;
}

std::string dump_screen(const std::string& path, const Screen& screen) {
  try {
    file_write_whole(path, names_ansi_file(path) ? screen_as_ansi(screen) : screen_as_text(screen), Owner::Door);
  } catch (const RunTimeError& e) {
    return "the last screen was not kept: " + e.detail;
  }
  return {};
}

}  // namespace hw
