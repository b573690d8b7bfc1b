#include "support/door_harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "door/timekeeping.h"
#include "game/game.h"
#include "hw/line/comm.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/host/signals.h"
#include "support/file_text.h"

namespace fs = std::filesystem;

namespace testing_support {

TempDoor::TempDoor() {
  std::string pattern = (fs::temp_directory_path() / "trovell-test.XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  dir_ = std::string(made) + "/";
  fs::create_directories(dir_ + "TROVELL");
}

TempDoor::~TempDoor() {
  std::error_code ec;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

void TempDoor::write(const std::string& relative, const std::string& bytes) const {
  fs::create_directories(fs::path(path(relative)).parent_path());
  std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDoor::read(const std::string& relative) const { return read_file(path(relative)); }

bool TempDoor::exists(const std::string& relative) const { return fs::exists(path(relative)); }

void TempDoor::write_local_ini(int game_over, int editor_level) const {
  write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=LOCAL\r\nNODES=1\r\nNODE1=/tmp/DOOR.SYS\r\n"
                       "trovell game over=" + std::to_string(game_over) + "\r\ntrovell editor level=" +
                       std::to_string(editor_level) + "\r\n");
}

void TempDoor::write_questions(const std::vector<QuestionRecord>& plain) const {
  std::string bytes;
  for (QuestionRecord r : plain) {
    encode_record(r);
    bytes += record_bytes(r);
  }
  write("TROVELL/TROVELL.DAT", bytes);
}

void TempDoor::install_sample_questions() const {
  write("TROVELL/TROVELL.DAT", read_file(TROVELL_SAMPLE_DAT));
}

QuestionRecord question(const std::string& character, const std::string& actor, const std::string& title,
                        const std::string& work_type) {
  QuestionRecord r;
  r.character = pad(character, kCharacterWidth);
  r.actor = pad(actor, kActorWidth);
  r.title = pad(title, kTitleWidth);
  r.work_type = pad(work_type, 1);
  return r;
}

DoorHarness::DoorHarness() {
}

DoorHarness::~DoorHarness() {
  FreshDoor::let_go_of_test_parts();
  unsetenv("DALVANE");
}

int DoorHarness::run(const std::vector<std::string>& args, const std::string& dalvane) {
  setenv("DALVANE", dalvane.c_str(), 1);
  try {
    return run_door(read_switches(args), fresh.runs(), choices);
  } catch (ScriptEnded&) {
    script_ended_ = true;
    hw::close_all_files();
    return -1;
  }
}

std::string DoorHarness::row(int r) const { return hw::local_screen().row_text(r); }

std::string DoorHarness::screen_text() const {
  std::string text;
  for (int r = 1; r <= hw::kRows; ++r) text += row(r) + "\n";
  return text;
}

bool DoorHarness::screen_contains(const std::string& text) const {
  return screen_text().find(text) != std::string::npos;
}

int error_of(const std::function<void()>& step) {
  int number = 0;
  try {
    step();
  } catch (const RunTimeError& e) {
    number = e.number;
  }
  hw::close_all_files();
  return number;
}

}  // namespace testing_support
