#include <string>

#include "door/input.h"
#include "door/more.h"
#include "door/output.h"
#include "game/game.h"
#include "quizdb/game_state.h"
#include "setup/session.h"

namespace {

std::string title_box_rows() {
  const std::string& b = session.crlf;
  std::string full(2, '\xdb'), shade(3, '\xb0');
  std::string rows;
  rows += "  " + std::string(42, '\xdb') + b;
  rows += "  " + full + std::string(38, '\xb0') + full + b;
  rows += "  " + full + shade + std::string(32, ' ') + shade + full + b;
  rows += "  " + full + shade + "   The Dalvane Trovell Quiz     " + shade + full + b;
  rows += "  " + full + shade + std::string(32, ' ') + shade + full + b;
  rows += "  " + full + std::string(38, '\xb0') + full + b;
  rows += "  " + std::string(42, '\xdb');
  return rows;
}

}  // namespace

void draw_menu() {
  session.routine_name = "draw.menu";
  game.title_box_mono = title_box_rows();
  game.title_box_color = game.title_box_mono;
}

void color_pick() {
  session.routine_name = "color.pick";
  game.display_mode = 0;
}

void info() {
  session.routine_name = "info";
  press_any_key();
}
