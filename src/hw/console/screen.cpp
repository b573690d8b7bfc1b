#include "hw/console/screen.h"

#include <algorithm>

namespace hw {
namespace {

// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers (black, blue, green, cyan, red, magenta, brown, grey).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kTabWidth = 8;

}  // namespace

Screen::Screen() { clear_rows(1, kRows, kNormalAttr); }

// Before put, which takes it inline for every glyph.
inline void Screen::print_glyph(uint8_t ch) {
  at(cursor_row(), cursor_col()) = Cell{ch, rendition_.attr};
  if (cursor_col() < kCols) {
    step_right();
  } else {
    to_line_start();
    line_feed();
  }
}

// Most bytes are glyphs: they take the short way.
void Screen::put(uint8_t byte) {
  changed();
  AnsiAction action = parser_.feed(byte);
  if (action == AnsiAction::Glyph) {
    print_glyph(byte);
  } else {
    perform(action, byte);
  }
}

void Screen::write(std::string_view bytes) {
  while (!bytes.empty()) bytes.remove_prefix(write_on_row(bytes));
}

// Outside a sequence every byte from the blank up is a glyph: the glyph
// runs below test for that alone.
constexpr uint8_t kFirstGlyphOnly = 0x20;
constexpr bool only_glyphs_from(uint8_t first) {
  for (int b = first; b <= 0xff; ++b)
    if (AnsiParser::ground_action(static_cast<uint8_t>(b)) != AnsiAction::Glyph) return false;
  return true;
}
static_assert(only_glyphs_from(kFirstGlyphOnly));

// Before write_on_row, which takes them inline.
//
// The glyphs and backspaces at the head of bytes, up to a glyph in the last
// column (which wraps): the row's cells, the column and the attribute are
// held in locals for the run, as every byte would otherwise load them anew.
inline size_t Screen::write_glyph_run(std::string_view bytes) {
  Cell* cells = &at(cursor_row(), 1);
  const uint8_t attr = rendition_.attr;
  int col = cursor_col();
  size_t taken = 0;
  for (; taken < bytes.size(); ++taken) {
    auto byte = static_cast<uint8_t>(bytes[taken]);
    if (byte >= kFirstGlyphOnly && col < kCols) {
      cells[col - 1] = Cell{byte, attr};
      ++col;
    } else if (byte == '\b') {
      col = std::max(col - 1, 1);
    } else {
      break;
    }
  }
  place_cursor(cursor_row(), col);
  return taken;
}

// A colour sequence whole in the text (ESC [ numbers m, which the door sends
// before most of its texts) is performed at once, without the parser's state
// between its bytes. It is read by the grammar the parser reads, so the two
// cannot differ on where a sequence ends. Any byte in it other than digits
// and ';', or a sequence that the text cuts short, leaves it to put: 0 bytes
// taken.
//
// The door's own colours all begin with a reset (0), after which what the
// sequence leaves depends on its bytes alone, not on what came before. The
// door sends the same few over and over (a listing, one before every line):
// the last such sequence is kept with what it left, and the same bytes
// again take that back without being read.
inline size_t Screen::write_colour_sequence(std::string_view bytes) {
  if (!last_colour_.empty() && bytes.starts_with(last_colour_)) {
    rendition_ = after_last_colour_;
    return last_colour_.size();
  }
  ScreenSequence colour;
  for (size_t i = 0; i < bytes.size(); ++i) {
    EscapeStep step = colour.feed(static_cast<uint8_t>(bytes[i]));
    if (step == EscapeStep::Inside && colour.numbers_only()) continue;
    if (step != EscapeStep::Complete || colour.final_byte() != 'm' || !colour.numbers_only()) return 0;
    CSI_SGR(colour.params());
    if (colour.params().get(0, 0, 0) == 0) {
      last_colour_.assign(bytes.substr(0, i + 1));
      after_last_colour_ = rendition_;
    }
    return i + 1;
  }
  return 0;
}

// Most of what the door shows is glyphs and backspaces outside a sequence,
// which keep the cursor on its row, and colour sequences, which do not move
// it: they take the short way, and the change is counted once. Every other
// byte goes through put.
size_t Screen::write_on_row(std::string_view bytes) {
  const int row = cursor_row();
  size_t taken = 0;
  bool short_way = false;
  while (taken < bytes.size()) {
    if (parser_.in_ground()) {
      std::string_view rest = bytes.substr(taken);
      size_t run = static_cast<uint8_t>(rest.front()) == AnsiParser::kEsc ? write_colour_sequence(rest)
                                                                         : write_glyph_run(rest);
      if (run > 0) {
        taken += run;
        short_way = true;
        continue;
      }
    }
    put(static_cast<uint8_t>(bytes[taken++]));
    if (cursor_row() != row) break;
  }
  if (short_way) changed();
  return taken;
}

void Screen::perform(AnsiAction action, uint8_t byte) {
  switch (action) {
    case AnsiAction::None: return;
    case AnsiAction::Glyph: print_glyph(byte); return;
    case AnsiAction::CarriageReturn: to_line_start(); return;
    case AnsiAction::LineFeed: line_feed(); return;
    case AnsiAction::Backspace: back_one_column(); return;
    case AnsiAction::Bell: ++bells_; return;  // no glyph: the view rings the sysop's bell
    case AnsiAction::Tab: to_next_tab_stop(); return;
    case AnsiAction::Csi: dispatch_csi(byte, parser_.params()); return;
  }
}

void Screen::write_glyph_keep_attr(uint8_t ch) {
  at(cursor_row(), cursor_col()).ch = ch;
  set_cursor(cursor_row(), cursor_col() + 1);
}

// ------------------------------------------------------------ the edits

void Screen::to_line_start() { place_cursor(cursor_row(), 1); }

void Screen::line_feed() {
  if (cursor_row() < kRows) {
    place_cursor(cursor_row() + 1, cursor_col());
  } else {
    scroll_up(1, kRows, kNormalAttr);
  }
}

void Screen::back_one_column() { place_cursor(cursor_row(), cursor_col() - 1); }

// The blanks are counted first: a tab past the last stop wraps the line, and
// must end there rather than fill the next line as well.
void Screen::to_next_tab_stop() {
  int spaces = kTabWidth - (cursor_col() - 1) % kTabWidth;
  for (int i = 0; i < spaces; ++i) print_glyph(' ');
}

void Screen::dispatch_csi(uint8_t final_byte, const CsiParams& p) {
  switch (final_byte) {
    case 'A': CSI_CUU(p); break;
    case 'B': CSI_CUD(p); break;
    case 'C': CSI_CUF(p); break;
    case 'D': CSI_CUB(p); break;
    case 'H':
    case 'f': CSI_CUP(p); break;
    case 'J': CSI_ED(p); break;
    case 'K': CSI_EL(); break;
    case 'm': CSI_SGR(p); break;
    case 's': CSI_SCP(); break;
    case 'u': CSI_RCP(); break;
    default: break;  // anything else is swallowed
  }
}

// A missing or zero count moves by one, as the PC's ANSI driver does; a move
// stops at the edge of the screen.
void Screen::CSI_CUU(const CsiParams& p) { place_cursor(cursor_row() - p.get(0, 1, 1), cursor_col()); }
void Screen::CSI_CUD(const CsiParams& p) { place_cursor(cursor_row() + p.get(0, 1, 1), cursor_col()); }
void Screen::CSI_CUF(const CsiParams& p) { place_cursor(cursor_row(), cursor_col() + p.get(0, 1, 1)); }
void Screen::CSI_CUB(const CsiParams& p) { place_cursor(cursor_row(), cursor_col() - p.get(0, 1, 1)); }

// Missing numbers mean row 1 and column 1; past the edge is the edge.
void Screen::CSI_CUP(const CsiParams& p) { place_cursor(p.get(0, 1, 1), p.get(1, 1, 1)); }

// Only the whole-screen form (2J) is known to the PC driver: clear and home.
void Screen::CSI_ED(const CsiParams& p) {
  if (p.get(0, 0, 0) != 2) return;
  clear_rows(1, kRows, rendition_.attr);
  place_cursor(1, 1);
}

void Screen::CSI_EL() {
  for (int c = cursor_col(); c <= kCols; ++c) at(cursor_row(), c) = Cell{' ', rendition_.attr};
}

// ESC [ m is ESC [ 0 m.
void Screen::CSI_SGR(const CsiParams& p) {
  int count = std::clamp(p.count(), 1, CsiParams::kMaxParams);
  for (int i = 0; i < count; ++i) select_rendition(p.get(i, 0, 0));
  update_attr();
}

void Screen::CSI_SCP() {
  saved_row_ = cursor_row();
  saved_col_ = cursor_col();
}

void Screen::CSI_RCP() { place_cursor(saved_row_, saved_col_); }

// 0 reset, 1 bright, 5 blink, 7 reverse, 30-37 and 40-47 the colours; the
// driver's others (4 underline, 8 hidden) are not shown on this screen.
void Screen::select_rendition(int number) {
  Rendition& r = rendition_;
  if (number == 0) {
    r.fg = 7;
    r.bg = 0;
    r.bright = r.blink = r.reverse = false;
  } else if (number == 1) {
    r.bright = true;
  } else if (number == 5) {
    r.blink = true;
  } else if (number == 7) {
    r.reverse = true;
  } else if (number >= 30 && number <= 37) {
    r.fg = kAnsiToPc[number - 30];
  } else if (number >= 40 && number <= 47) {
    r.bg = kAnsiToPc[number - 40];
  }
}

void Screen::update_attr() {
  Rendition& r = rendition_;
  int fg = r.reverse ? r.bg : r.fg;
  int bg = r.reverse ? r.fg : r.bg;
  r.attr = static_cast<uint8_t>((r.blink ? 0x80 : 0) | (bg << 4) | (r.bright ? 0x08 : 0) | fg);
}

}  // namespace hw
