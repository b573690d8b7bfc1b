// What the dalvset tests share: temporary door directories, the real program
// run in a child on them, and the files it leaves.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/file_text.h"

namespace dalvset_testing {

struct TempDir {
  std::string path;  // ends with '/'
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

using testing_support::read_file;
void write_file(const std::string& path, const std::string& bytes);
bool contains(const std::string& text, const std::string& part);

struct Finished {
  int status = -1;  // the exit status; -1 when it had to be killed
  std::string out, err;
};

struct RunOptions {
  std::vector<std::pair<std::string, std::string>> env;  // an empty value removes the variable
  std::function<bool()> ready;  // when set, stop_signal is sent once it holds
  int stop_signal = 0;
  long file_size_limit = 0;  // RLIMIT_FSIZE for the child, in bytes; 0 none
  std::string input;         // standard input; empty: /dev/null
};

// Runs a program; it is asked to stop with stop_signal once ready() holds,
// and killed if it has not ended within a generous patience.
Finished run_program(const std::vector<std::string>& argv, const RunOptions& options = {});

// The dalvset binary with DALVANE set (or removed when empty).
Finished dalvset(const std::vector<std::string>& args, const std::string& dalvane = "", RunOptions options = {});

// The question file's bytes for the questions of a CSV, encoded as the door
// stores them.
std::string stored(const std::string& csv);

// A door directory holding the questions given as CSV, encoded as the door
// stores them.
struct Door : TempDir {
  std::string questions() const { return path + "TROVELL/TROVELL.DAT"; }
  void store(const std::string& csv) const;
};

extern const std::string kThree;  // a CSV of three questions, one per category but stage

}  // namespace dalvset_testing
