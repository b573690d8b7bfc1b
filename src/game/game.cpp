#include "game/bulletin.h"
#include "game/game.h"
#include "game/run.h"
#include "game/sysop_note.h"

#include <new>

#include "door/access.h"
#include "door/ansi.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/more.h"
#include "door/numbers.h"
#include "door/output.h"
#include "door/session.h"
#include "door/status.h"
#include "door/sysop_log.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/host/files.h"
#include "hw/host/signals.h"
#include "hw/host/sysop_channels.h"
#include "hw/line/comm.h"
#include "hw/watch/watch_server.h"
#include "quizdb/editor.h"
#include "quizdb/game_state.h"
#include "setup/initdoor.h"

namespace {

constexpr int kConfigFile = 1;

void read_game_settings() {
  session().routine_name = "read.settings";
  std::string game_over_text, editor_level_text, low_glyphs_text, line;
  while (hw::file_read_line(kConfigFile, line)) {
    ini_value(line, "trovell game over=", game_over_text);
    ini_value(line, "trovell editor level=", editor_level_text);
    ini_value(line, "trovell bulletin=", game().bulletin_path);
    ini_value(line, "trovell league=", game().league_name);
    ini_value(line, "trovell low glyphs=", low_glyphs_text);
  }
  low_glyphs_text.erase(0, low_glyphs_text.find_first_not_of(' '));
  low_glyphs_text.erase(low_glyphs_text.find_last_not_of(' ') + 1);
  game().low_glyphs = to_upper(low_glyphs_text) != "OFF";
  // A path, so a blank after the = is not part of it.
  game().bulletin_path.erase(0, game().bulletin_path.find_first_not_of(' '));
  game().league_name.erase(0, game().league_name.find_first_not_of(' '));
  hw::close_all_files();
  game().game_over_limit = to_int32(text_value(game_over_text));
  game().editor_level = to_int16(text_value(editor_level_text));
}

[[noreturn]] void question_file_missing() {
  // For the sysop alone: the caller sees nothing of it.
  hw::write_local("\a");
  CLEARWINDOW();
  hw::write_local(ansi::kBrightYellow + ("Woops! Can't find " + question_path()) +
                  "\r\nThe game has not been set up. Run SETUP.\r\n");
  log_for_sysop("**** DOOR NOT STARTED " + std::string(53, '*') + "\r\n" + session().door_title + " on node" +
                number_text(session().node_number) + " on " + report_time_text() + ":\r\nWoops! Can't find " +
                question_path() + "\r\nThe game has not been set up. Run SETUP.\r\n" + std::string(75, '*'));
  tell_caller_door_unavailable("it has no questions yet");
  if (!session().local_mode) COMCLOSE();
  hw::close_all_files();
  throw ProgramEnd{kExitSetupFailed};
}

// The door writes its score table at the end of every quiz, and ERROR.LOG
// when something fails. A door directory made by root for a board that runs
// as a user of its own is the usual reason it may not: the sysop is told
// once a call, at the start, with the fix, and the caller before the quiz
// that the score will not be kept (not after it, with the score lost). The
// restart after the editor does not tell the sysop again (game/run.h).

std::string fix_for(const std::string& user) {
  return "Make the door directory theirs:\r\n  chown -R " + user + " " + session().home_dir +
         "\r\nor make it so at the start: dalvset init DIR --user " + user;
}

void check_what_the_door_writes() {
  game().scores_kept = hw::file_writable(score_path());
  std::string log = session().home_dir + "ERROR.LOG";
  bool log_writable = hw::file_writable(log);
  bool& told = Run::in_force().told_what_cannot_be_written;
  if ((game().scores_kept && log_writable) || told) return;
  told = true;
  std::string user = hw::user_name_of_process();
  std::string text = "The door runs as user " + user + ", who may not write\r\n";
  if (!game().scores_kept) text += "  " + score_path() + "  (no score is kept)\r\n";
  if (!log_writable) text += "  " + log + "  (reports go to standard error and the system log)\r\n";
  text += fix_for(user);
  hw::write_local(ansi::kBrightYellow + text + "\r\n");
  log_for_sysop("**** DOOR CANNOT WRITE " + std::string(52, '*') + "\r\n" + session().door_title + " on node" +
                number_text(session().node_number) + " on " + report_time_text() + ":\r\n" + text + "\r\n" +
                std::string(75, '*'));
}

void tell_caller_scores_not_kept() {
  if (game().scores_kept) return;
  ansi_print(ansi::kBrightRed);
  color_print("Scores cannot be kept today: the door may not write its score table. The sysop has been told.",
              kNoBell, kEndLine);
}

void ask_display_mode_and_greet() {
  game().question_order.assign(static_cast<size_t>(game().question_count) + 1, 0.0f);
  game().question_pool.assign(static_cast<size_t>(game().question_count) + 1, 0.0f);
  draw_menu();
  clear_screen();
  if (session().ansi_mode == 0) color_pick();
  clear_screen();
  if (game().display_mode != 1)
    color_print(session().ansi_mode == 1 ? game().title_box_color : game().title_box_mono, kNoBell, kEndLine);
}

void ask_another_try(std::string& answer) {
  do {
    clear_screen();
    ansi_print(ansi::kBrightGreen);
    color_print("Take another try at the Trovell Quiz? (Y/N) ", kNoBell, kSameLine);
    answer = " ";
    line_input(answer);
  } while (answer != "Y" && answer != "N");
}

[[noreturn]] void quiz_sequence() {
  for (;;) {
    clear_screen();
    game().player_score = 0;
    if (game().display_mode != 1)
      color_print(session().ansi_mode == 1 ? game().play_frame_color : game().play_frame_mono, kNoBell, kSameLine);
    play_game();
    write_scores();
    std::string answer;
    ask_another_try(answer);
    if (answer == "N") break;
  }
  hw::close_all_files();
  READ_SCORES();
  new_lines(1);
  press_any_key();
  LEAVE();
}

[[noreturn]] void run_editor() {
  editor();
  throw ProgramRestart{};
}

// The handler has no handler of its own: whatever it meets on the way
// (a full disk, a dropped line) must not keep the door from ending cleanly
// with its line released. The exit status is the report's, however the
// handler itself ended.
int report_failure(const RunTimeError& failure) {
  try {
    error_handler(failure);
  } catch (ProgramEnd&) {
  } catch (RunTimeError&) {
  } catch (std::exception&) {
  }
  return failure.exit_status;
}

void end_cleanly(void (*step)()) {
  try {
    step();
  } catch (ProgramEnd&) {
  }
}

}  // namespace

std::string caller_player_name() { return to_upper(session().first_name) + " " + to_upper(session().last_name); }

std::string question_path() { return session().home_dir + "TROVELL/TROVELL.DAT"; }
std::string score_path() { return session().home_dir + "TROVELL/TROVELL.SCR"; }

void main_sequence(const Switches& switches) {
  session().door_title = "Trovell Quiz";
  initialize(switches);
  std::string unwatched = hw::start_watch(
      session().home_dir, {session().node_number, session().user_name, session().start_clock}, !session().local_mode);
  if (!unwatched.empty()) note_for_sysop(unwatched);
  read_game_settings();
  if (ACCESS(question_path()) == 1) question_file_missing();
  session().exit_banner = "````The Dalvane Trovell Quiz (08/25/92)";
  if (ACCESS(score_path()) == 1 && hw::file_writable(score_path())) create_score_file();
  check_what_the_door_writes();
  refresh_score_bulletin();
  game().player_name = caller_player_name();
  open_question_file(question_path(), QuestionAccess::Read);
  game().question_count = count_questions();
  if (game().editor_level == 1) {
    // An editor-only run whose caller the editor turns away would start over
    // without end: such a caller leaves instead.
    if (game().editor_level > session().security_level) {
      editor();
      LEAVE();
    }
    run_editor();
  }
  ask_display_mode_and_greet();
  tell_caller_scores_not_kept();
  main_menu();
}

void main_menu() {
  for (;;) {
    ansi_print(ansi::kBrightGreen);
    color_print(session().crlf + "  Would you like to:" + session().crlf, kNoBell, kEndLine);
    color_print("^[{P^]}lay quiz``^[{S^]}ee scores``^[{V^]}iew instructions", kNoBell, kEndLine);
    // Only a board in a league has the network's table; every other board's
    // menu is as it always was.
    if (!game().league_name.empty()) color_print("^[{N^]}etwork top ten", kNoBell, kEndLine);
    if (game().editor_level <= session().security_level) color_print("^[{E^]}dit quiz database", kNoBell, kEndLine);
    color_print("^[{Q^]}uit game", kNoBell, kSameLine);
    color_print("````@ =[> ", kNoBell, kSameLine);
    std::string choice = " ";
    line_input(choice);
    if (choice == "V") {
      clear_screen();
      info();
    } else if (choice == "E") {
      run_editor();
    } else if (choice == "S") {
      READ_SCORES();
    } else if (choice == "N" && !game().league_name.empty()) {
      read_league_scores();
    } else if (choice == "P") {
      quiz_sequence();
    } else if (choice == "Q") {
      LEAVE();
    }
  }
}

int run_door(const Switches& switches, std::optional<Run>& run, const RunChoices& choices) {
  hw::install_signal_handlers();
  hw::DoorWatch watch;  // its watchers stay through the restarts
  int status = kExitCallEnded;
  RunCall call;
  for (;;) {
    // The run before goes first: the new one then stands in for what was in
    // force before both (hw/host/in_force.h).
    run.reset();
    run.emplace(choices, std::move(call));
    hw::close_all_files();
    try {
      main_sequence(switches);
    } catch (ProgramRestart&) {
      call = run->hand_on();
      hw::close_all_files();
      continue;
    } catch (ProgramEnd& end) {
      status = end.exit_status;
    } catch (RunTimeError& failure) {
      status = report_failure(failure);
    } catch (std::bad_alloc&) {
      status = report_failure(RunTimeError{errors::kOutOfMemory, "out of memory"});
    } catch (std::exception& e) {
      status = report_failure(RunTimeError{errors::kInternalError, e.what()});
    }
    break;
  }
  // The line is released once, whichever way the program ended.
  end_cleanly([] { COMCLOSE(); });
  hw::close_all_files();
  hw::refresh_view();
  hw::stop_watch();
  return status;
}
