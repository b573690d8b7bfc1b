// The game's top level: start-up, the main menu, the quiz sequence, and the
// routines of the quiz itself.
#pragma once

#include <string>
#include <vector>

#include "hw/host/errors.h"
#include "setup/switches.h"

// run_door (game/run.h) makes a new run for each pass of the program from
// its entry. The caller's line, the local screen and the watch socket belong
// to the program, not to one pass: they live on across it.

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
