// What dalvset's commands share about the door directory: where its files
// lie, how the door's files are opened, and the words for what went wrong.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "hw/host/errors.h"
#include "hw/host/files.h"

constexpr const char* kIniName = "DALVANE.INI";
constexpr int kMostNodes = 255;

// door_dir ends with '/' (or is empty for the current directory).
std::string question_path(const std::string& door_dir);
std::string score_file_path(const std::string& door_dir);
std::string door_subdirectory(const std::string& door_dir);  // TROVELL, where the door keeps its files

// A failure of the door's file functions, for the sysop.
std::string failure_text(const RunTimeError& e);

// "1 question", "2 questions".
std::string plural(long n, const std::string& one, const std::string& many);

// Text from a drop file or the door's files as the sysop's terminal may
// show it: a control character as ^ and its letter (ESC as ^[, DEL as ^?),
// a PC character from 80h up as its UTF-8 form, so that nothing of it acts
// on the terminal.
std::string visible(std::string_view text);
// The same, with blanks after it up to width columns.
std::string visible_padded(std::string_view text, size_t width);

// Reads a file the door's nodes share whole, under a shared lock, so that no
// half-written update is seen; false, with the reason told, when it cannot.
bool read_shared_file(const std::string& path, std::string& bytes, std::ostream& err);

// The door runs as the board's user, and must write its score table, its
// error log and (with the editor) its questions. Run as root, a file dalvset
// makes is given to the owner of the directory it is made in, and a file it
// replaces keeps its own owner and mode, so that a sysop working as root
// never leaves the door a file it cannot write. Does nothing for another
// user, who cannot give files away.
void give_to_directory_owner(const std::string& path);

// A note on err when dalvset runs as another user than the door directory's
// owner, saying what becomes of the files it writes there.
void warn_if_not_owner(const std::string& door_dir, std::ostream& err);

// A file opened through the door's file table, so that it shares the door's
// locks; closed on every way out.
class NumberedFile {
 public:
  NumberedFile(const std::string& path, hw::FileMode mode);
  ~NumberedFile();
  NumberedFile(const NumberedFile&) = delete;
  NumberedFile& operator=(const NumberedFile&) = delete;

  int number() const { return number_; }
  std::string read_all() const;

 private:
  int number_;
};
