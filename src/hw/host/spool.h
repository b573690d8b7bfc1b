// The file system as a mail spool sees it, for the league's transports in
// dalvset: the names in a directory, whole files read with a bound, files put
// in place under a name no mailer sends or tosses while they are written,
// busy flags taken and given back, and the time in UTC. Failures are
// std::runtime_error with a message for the sysop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hw {

// The plain names of the regular files directly in dir, sorted; none when
// dir is missing or no directory. Names beginning with a dot are left out:
// mailers and tossers write their files in progress under such names.
std::vector<std::string> spool_files(const std::string& dir);
bool spool_is_directory(const std::string& path);
// Makes the directory (one level) unless it is there.
void spool_make_directory(const std::string& path);

enum class SpoolRead { kRead, kMissing, kTooLarge, kFailed };
// Reads the regular file at path whole, when it holds at most max_bytes.
SpoolRead spool_read(const std::string& path, size_t max_bytes, std::string& bytes);

// A file read piece by piece at positions, for stores too large to read
// whole (a message base): open() false when it cannot be opened as a regular
// file; read_at gives fewer bytes at the end of the file.
class SpoolReader {
 public:
  SpoolReader() = default;
  ~SpoolReader();
  SpoolReader(const SpoolReader&) = delete;
  SpoolReader& operator=(const SpoolReader&) = delete;
  bool open(const std::string& path);
  uint64_t size() const { return size_; }
  std::string read_at(uint64_t offset, size_t len) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Puts a file holding bytes at dir/name at once: written under a dot name
// beside it, synced, then renamed over any file of that name.
void spool_write(const std::string& dir, const std::string& name, std::string_view bytes);

// Adds bytes at the end of the file at path, made when missing, under an
// advisory lock so that two writers never mix their lines.
void spool_append(const std::string& path, std::string_view bytes);

// A busy flag: the file at path made only when nothing has that name, and
// removed again when the object goes. taken() is false when someone else
// holds the flag (the file was there already).
class SpoolBusyFlag {
 public:
  explicit SpoolBusyFlag(std::string path);
  ~SpoolBusyFlag();
  SpoolBusyFlag(const SpoolBusyFlag&) = delete;
  SpoolBusyFlag& operator=(const SpoolBusyFlag&) = delete;
  bool taken() const { return taken_; }

 private:
  std::string path_;
  bool taken_ = false;
};

// Seconds since 1970 in UTC, and the same broken down in UTC.
int64_t spool_unix_time();
struct SpoolUtc {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int weekday = 4;  // 0 Sunday
};
SpoolUtc spool_utc(int64_t unix_time);

// Waits the given seconds (a busy flag is tried again after a pause).
void spool_pause(double seconds);

}  // namespace hw
