#include "game/game.h"
#include "setup/session.h"

void set_shuffle_seed(unsigned) {}

void play_game() { session.routine_name = "play.game"; }
