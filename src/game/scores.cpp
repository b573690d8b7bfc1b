#include "game/game.h"
#include "setup/session.h"

void create_score_file() {}
void write_scores() { session.routine_name = "write.scores"; }
void READ_SCORES() { session.routine_name = "READ.SCORES"; }
