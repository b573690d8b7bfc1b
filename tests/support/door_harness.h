// Running the door inside a test: a temporary door directory with real files,
// a scripted local keyboard, a fake clock, and the in-memory local screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quizdb/questions.h"
#include "support/fake_clock.h"
#include "support/fresh_door.h"
#include "support/scripted_keyboard.h"

namespace testing_support {

// A door-system directory that lives as long as the object.
class TempDoor {
 public:
  TempDoor();
  ~TempDoor();
  TempDoor(const TempDoor&) = delete;
  TempDoor& operator=(const TempDoor&) = delete;

  const std::string& dir() const { return dir_; }  // ends with '/'
  std::string path(const std::string& relative) const { return dir_ + relative; }
  std::string ini_path() const { return path("DALVANE.INI"); }

  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;

  // DALVANE.INI for a local door with the game's two keys.
  void write_local_ini(int game_over = 5, int editor_level = 0) const;
  // Questions given in plain text, stored encoded.
  void write_questions(const std::vector<QuestionRecord>& plain) const;
  void install_sample_questions() const;

 private:
  std::string dir_;
};

QuestionRecord question(const std::string& character, const std::string& actor, const std::string& title,
                        const std::string& work_type);

// The door's world for one test: keyboard, clock, a fresh screen and line.
class DoorHarness {
 public:
  DoorHarness();
  ~DoorHarness();

  // Runs the whole program; the script ending early is reported, not hung on.
  int run(const std::vector<std::string>& args, const std::string& dalvane);
  bool script_ended() const { return script_ended_; }

  std::string row(int r) const;        // the 80 characters of a screen row
  std::string screen_text() const;     // all 25 rows joined by '\n'
  bool screen_contains(const std::string& text) const;

  FreshDoor fresh;
  RunChoices choices;  // for the runs run() makes
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  hw::Console console{&keys};

 private:
  bool script_ended_ = false;
};

// The number of the run-time error the step ends with, 0 when it ends
// without one; the files it opened by number are closed either way.
int error_of(const std::function<void()>& step);

}  // namespace testing_support
