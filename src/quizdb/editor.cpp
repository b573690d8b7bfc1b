#include "quizdb/editor.h"

#include "door/output.h"
#include "quizdb/game_state.h"
#include "setup/session.h"

void editor() {
  session.routine_name = "editor";
  if (game.editor_level > session.security_level) {
    color_print("Sorry!  Higher access required...", 1, 1);
    return;
  }
}
