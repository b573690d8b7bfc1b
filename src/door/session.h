// The session record: the one block of state every module of the door shares.
// Filled by initialize() and the drop-file readers, then read and updated by the
// terminal I/O on every call. Each run of the door has its own, in its door
// state; `session()` is the record of the run in force (door/door_state.h).
#pragma once

#include <cstdint>
#include <string>

// The five-minute warning: armed at the first time check of a call with a
// line, given once.
enum class TimeWarning : int16_t { NotArmed, Armed, Given };

struct Session {
  // Node and line
  int16_t node_number = 0;
  int16_t node_count = 0;
  int16_t com_port = 0;
  bool local_mode = false;
  int32_t caller_baud = 0;
  int32_t port_baud = 0;
  int16_t port_irq = 0;
  int32_t port_base = 0;
  std::string com_device[5];  // COMPORT<n> DEVICE= overrides, index 1..4

  // Caller
  std::string user_name;
  std::string first_name;
  std::string last_name;
  std::string user_city;
  std::string home_phone;
  std::string work_phone;
  std::string user_password;
  std::string last_call_date;
  std::string expiry_date;
  int16_t security_level = 0;
  int32_t times_on = 0;
  int32_t uploads = 0;
  int32_t downloads = 0;
  int32_t user_record = 0;
  int16_t ansi_mode = 0;
  int16_t page_length = 0;

  // Time
  int16_t minutes_granted = 0;
  int16_t minutes_left = 0;
  int16_t time_adjust = 0;
  int32_t start_seconds = 0;
  int32_t clock_now = 0;
  int32_t last_key_seconds = 0;
  TimeWarning time_warning = TimeWarning::NotArmed;
  std::string start_clock;
  std::string clock_text;

  // BBS, configuration and files
  std::string bbs_name;
  std::string bbs_type;
  std::string sysop_name;
  std::string main_dir;
  std::string drop_dir;
  std::string config_path;
  std::string home_dir;
  // PLAYER NAME=REAL: the caller's real name, where a drop file gives both
  // it and an alias; otherwise (the default) the alias where there is one.
  bool real_name_wanted = false;

  // Texts supplied by the game
  std::string door_title;
  std::string exit_banner;
  std::string routine_name;

  // Terminal state kept between calls
  int16_t page_lines = 0;
  // True while the caller has the positioned layout without colour (display
  // option 2): the screen is cleared with the ANSI sequence then, since the
  // cursor positions that follow need a cleared and homed screen.
  bool mono_layout = false;
  // True while the caller has the plain-text layout (display option 3): its
  // clear is the form feed a BBS terminal clears on, followed by the ANSI
  // clear and home for the terminals of today, which take a form feed for a
  // line feed.
  bool plain_layout = false;
  bool status_user_shown = false;
  bool chat_active = false;
  int16_t chat_column = 0;
  int16_t chat_word_pos = 0;
  std::string chat_line;
  std::string chat_shown;  // the current chat line as both screens show it
  std::string erase_text;

  // Prepared texts
  std::string crlf;
  std::string warn_text;
  std::string expired_text;
  std::string ansi_cls;
};

// session() comes with the door state that holds the record. Included here,
// after the record, since the door state holds one: either header may be
// included first.
#include "door/door_state.h"
