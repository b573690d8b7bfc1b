// The quiz's variables, shared by the game and the database editor. They
// live for one pass of the program: the restart that follows the editor
// makes a new run, and with it a new QuizState.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hw/host/in_force.h"
#include "quizdb/questions.h"

struct GameState {
  int32_t game_over_limit = 0;
  int16_t editor_level = 0;
  int16_t question_count = 0;
  int32_t player_score = 0;
  std::string player_name;
  int32_t display_mode = 0;
  std::vector<float> question_order;
  std::vector<float> question_pool;
  QuestionRecord question_record;
  std::array<std::string, 11> score_table;  // places 1 to 10
  std::string play_frame_color;
  std::string play_frame_mono;
  std::string title_box_color;
  std::string title_box_mono;
  std::string instructions_text;
  // False when the door's user may not write the score table: the table is
  // shown, but no score is entered (the sysop and the caller were told).
  bool scores_kept = true;
  std::string bulletin_path;  // trovell bulletin=: the top ten written for the board, or empty
  std::string league_name;    // trovell league=: the league's name, or empty for none
  bool low_glyphs = true;     // trovell low glyphs=: OFF draws the frame without PC glyphs below 20h
};

// The quiz's part of a run (game/run.h), in force as the run's door state is
// (hw/host/in_force.h).
class QuizState : public hw::InForce<QuizState> {
 public:
  GameState game;
  // The question file open_question_file opened, which the editor opens
  // again for writing.
  std::string opened_question_path;
};
inline QuizState& quiz_state() { return QuizState::in_force(); }
// The game record of the run in force.
inline GameState& game() { return quiz_state().game; }
