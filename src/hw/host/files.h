// Files by number, as the door has always opened them: a small table maps a
// number to an open file, and close_all_files() closes every entry. Failures
// are run-time errors carrying the door's error numbers.
//
// The table belongs to a FileTable, made by whoever starts the program
// (trovell's and dalvset's entries, a test); the numbered verbs below take no
// table and use the one in force.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hw/host/in_force.h"

namespace hw {

// Made, it is the table in force; destroyed, it closes what is still open in
// it and puts back the one in force before it.
class FileTable : public InForce<FileTable> {
 public:
  FileTable();
  ~FileTable();

  struct Entries;  // the open files by number, known to files.cpp alone
  Entries& entries() { return *entries_; }

 private:
  std::unique_ptr<Entries> entries_;
};

enum class FileMode {
  Input,   // a text file read line by line
  Append,  // a text file written at its end, created when missing
  Random,  // records read and written by position, created when missing
  Binary,  // read only, by position
  // Read only, by position, a file the door writes at other times (the
  // question file, which the editor writes): like those it is never reached
  // through a symbolic link at the last component of its path (75).
  RecordsReadOnly,
};

// Who may own a file that is there already when the door opens it to write.
enum class Owner {
  Anyone,  // data files a board may share between its users (scores, questions)
  Door,    // files only the door writes (ERROR.LOG, the screen dump): another
           // user's file in their place was put there for the door to fill
};

// Opens without blocking, and only a regular file: a FIFO or a device is a
// missing file (53), a directory an access error (75). A file opened to
// write (Append, Random) is never reached through a symbolic link at the
// last component of its path (75), and with Owner::Door it must be the
// door's own user's (70); for a run as root, the user who owns the file's
// directory counts as its own (the board's user, whose files root leaves). Every refusal is a RunTimeError whose detail says
// what was found, for the sysop ("... is a symbolic link").
void file_open(int number, const std::string& path, FileMode mode, Owner owner = Owner::Anyone);
bool file_is_open(int number);
void file_close(int number);
void close_all_files();
int free_file_number();

// A line ends at CR LF, a bare LF or a bare CR; false at the end of the file.
// A line longer than kLongestTextLine is run-time error 14 (Out of string
// space): far longer than any line of a drop file or DALVANE.INI, and a
// bound on what an endless one can take.
constexpr size_t kLongestTextLine = 1024 * 1024;
bool file_read_line(int number, std::string& line);
bool file_at_end(int number);

int64_t file_length(int number);
// Reads up to len bytes at offset; fewer at the end of the file.
std::string file_read_at(int number, int64_t offset, size_t len);
// The same into the caller's buffer, which a reader of many blocks keeps:
// the number of bytes read.
size_t file_read_into(int number, int64_t offset, char* into, size_t len);
void file_write_at(int number, int64_t offset, std::string_view bytes);
void file_append(int number, std::string_view bytes);
// Cuts the file (or lengthens it with zero bytes) to length.
void file_truncate(int number, int64_t length);

// An advisory lock (fcntl) over the whole file while the object lives, so that
// several nodes can read, update and append the shared files safely.
class FileLock {
 public:
  FileLock(int number, bool exclusive);
  // Takes the lock only if nobody else holds it now; held() says whether.
  struct IfFree {};
  FileLock(int number, bool exclusive, IfFree);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }

 private:
  void take(bool exclusive, bool wait);
  int fd_;
  bool held_ = false;
};

// ACCESS's test: the file exists and can be opened for reading.
bool file_readable(const std::string& path);
// This program's user may write the file, or make it where it is missing.
bool file_writable(const std::string& path);

// Writes bytes as the whole content of path, made when missing, under the
// same rules as a file opened to write: nothing is cut or written before the
// file has been found to be a regular file (of the door's user, with
// Owner::Door), so a FIFO, a link or another user's file at the path is left
// as it is and refused.
void file_write_whole(const std::string& path, std::string_view bytes, Owner owner);

// Whole files by path, for writers that must leave either the new file or
// the old one, never part of either. Failures are run-time errors as above.
//
// Makes the file holding bytes; error 58 when something is there already.
// A file that cannot be written whole is removed again.
void file_create_new(const std::string& path, std::string_view bytes);
// Puts a file holding bytes in place of path at once: written beside it under
// a temporary name, synced, then renamed over it, keeping the old file's
// permissions (never a link's target's: a symbolic link, or anything but a
// regular file, at the path is refused, 75, and left alone). A reader that has the old file open goes on reading it whole;
// a failure on the way leaves the old file and no temporary one. The new
// file has the old one's owner and group too, where this user may give it.
// With Owner::Door, another user's file at the path is refused too (70).
void file_replace_atomically(const std::string& path, std::string_view bytes, Owner owner = Owner::Anyone);

// The temporary files file_replace_atomically leaves beside path when the
// program is killed before its rename (path + "." + six letters or digits),
// removed once they are older than min_age_seconds, so that one being
// written now is left to its writer. Only regular files of the door's own
// user are removed; the count removed.
int file_remove_stale_replacements(const std::string& path, double min_age_seconds);

// When the file at path (not a link's target) was last modified, in seconds
// of the system clock; -1 when there is none.
double file_modified_seconds(const std::string& path);

// The name a file has on the disk, found as DOS found it, without regard to
// letter case: the path itself when something has that name; otherwise the
// one entry of its directory whose name differs only in case. With none, or
// with several to choose from, the path as it stands: a missing file.
std::string file_any_case(const std::string& path);

}  // namespace hw
