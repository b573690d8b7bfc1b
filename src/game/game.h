// The game's top level: start-up, the main menu, the quiz sequence, and the
// routines of the quiz itself.
#pragma once

#include <string>
#include <vector>

#include "hw/host/errors.h"
#include "setup/switches.h"

// Runs the door with the switches of its command line; returns the exit code.
int run_door(const Switches& switches);

// What one pass of the program from its entry starts from: the session record
// and the game's variables as at the program's start, the status line's clock
// not started, no file open. The restart after the editor runs it. The
// caller's line, the local screen, the watch socket, the door's clock and
// the call's clock (keep_call_clock) belong to the program, not to one pass:
// they live on across it.
void reset_run();

// One pass of the program from its entry: settings, file checks, the menu.
// Throws ProgramRestart when the editor returns.
void main_sequence(const Switches& switches);
void main_menu();

// The name the caller's scores are kept under: the drop file's first and
// last name in upper case, a blank between.
std::string caller_player_name();

// Paths of the game's files below home_dir.
std::string question_path();
std::string score_path();

// Fixed screens.
void draw_menu();
void color_pick();
void info();

// The quiz.
void play_game();
// Fixes the shuffle's seed (tests); 0 goes back to the time of day.
void set_shuffle_seed(unsigned seed);

// The top-ten table.
void create_score_file();
void write_scores();
void READ_SCORES();
// The league's network top ten (TROVELL/LEAGUE.SCR, which dalvset league
// import writes), shown as the board's own.
std::string league_score_path();
void read_league_scores();

// The error handler: reports the failure, logs it, releases the line.
void error_handler(const RunTimeError& failure);
