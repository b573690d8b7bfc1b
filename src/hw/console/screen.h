// The local screen: 80 x 25 cells of code page 437 characters and PC text
// attributes, fed with bytes the way a PC console with an ANSI driver reads
// them. It is the single truth of what the sysop sees; the view draws it and
// tests read it.
//
// Three layers, one file each: the byte interpreter (ansi_parser.h), which
// only says what a byte means; the edits here, one small function for each
// thing a byte can do; and the cell store (cell_store.h) they change. The
// 23-row text window is a rule of SENDTEXT, not of the screen: on its own the
// screen scrolls all 25 rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hw/console/ansi_parser.h"
#include "hw/console/cell_store.h"

namespace hw {

class Screen : public CellStore {
 public:
  Screen();

  // Interprets one byte: CR, LF, BS, BEL, TAB, the ESC [ sequences, or a glyph.
  void put(uint8_t byte);
  void write(std::string_view bytes);
  // As put for each byte, from the head of bytes up to and including the
  // first byte that takes the cursor to another row: the number of bytes
  // taken, at least one of a text that has any. The text window's rule
  // (console.cpp) needs a look only where the row has changed.
  size_t write_on_row(std::string_view bytes);

  // The attribute the next glyph is written in.
  uint8_t attr() const { return rendition_.attr; }
  // Writes a glyph at the cursor without touching the cell's attribute and
  // moves one column right, without wrapping (the BIOS write-character call).
  void write_glyph_keep_attr(uint8_t ch);

  // Bells written so far: the view rings the sysop's terminal for new ones.
  uint64_t bells() const { return bells_; }

 private:
  size_t write_glyph_run(std::string_view bytes);
  size_t write_colour_sequence(std::string_view bytes);
  void perform(AnsiAction action, uint8_t byte);
  void print_glyph(uint8_t ch);
  void to_line_start();
  void line_feed();
  void back_one_column();
  void to_next_tab_stop();
  void dispatch_csi(uint8_t final_byte, const CsiParams& p);

  // One handler a sequence, named by its mnemonic.
  void CSI_CUU(const CsiParams& p);  // A: cursor up
  void CSI_CUD(const CsiParams& p);  // B: cursor down
  void CSI_CUF(const CsiParams& p);  // C: cursor forward
  void CSI_CUB(const CsiParams& p);  // D: cursor back
  void CSI_CUP(const CsiParams& p);  // H, f: cursor position
  void CSI_ED(const CsiParams& p);   // J: erase in display
  void CSI_EL();                     // K: erase to the end of the line
  void CSI_SGR(const CsiParams& p);  // m: select graphic rendition
  void CSI_SCP();                    // s: save the cursor
  void CSI_RCP();                    // u: restore the cursor
  void select_rendition(int number);
  void update_attr();

  // What the colour sequences have set, and the attribute it makes.
  struct Rendition {
    int fg = 7, bg = 0;  // PC colour numbers 0-7
    bool bright = false, blink = false, reverse = false;
    uint8_t attr = kNormalAttr;
  };

  AnsiParser parser_;
  int saved_row_ = 1, saved_col_ = 1;
  Rendition rendition_;
  // The last colour sequence that began with a reset, and what it left
  // (see write_colour_sequence).
  std::string last_colour_;
  Rendition after_last_colour_;
  uint64_t bells_ = 0;
};

}  // namespace hw
