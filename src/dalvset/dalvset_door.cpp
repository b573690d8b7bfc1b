#include "dalvset/dalvset_door.h"

#include <ostream>

#include "hw/host/cp437.h"
#include "hw/host/ownership.h"

namespace {

constexpr unsigned char kDelete = 0x7f;

size_t visible_form(unsigned char c, std::string& out) {
  if (c < 0x20 || c == kDelete) {
    out += '^';
    out += static_cast<char>(c ^ 0x40);
    return 2;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
    return 1;
  }
  out += hw::utf8_of_cp437(c);
  return 1;
}

}  // namespace

std::string question_path(const std::string& door_dir) { return door_dir + "TROVELL/TROVELL.DAT"; }
std::string score_file_path(const std::string& door_dir) { return door_dir + "TROVELL/TROVELL.SCR"; }
std::string door_subdirectory(const std::string& door_dir) { return door_dir + "TROVELL"; }

std::string failure_text(const RunTimeError& e) {
  if (!e.refused_because.empty()) return e.refused_because;
  switch (e.number) {
    case errors::kFileNotFound: return "no such file";
    case errors::kPathNotFound: return "a directory on the path is missing";
    case errors::kPermissionDenied: return "permission denied";
    case errors::kDiskFull: return "the disk is full, or the file is at its size limit";
    case errors::kTooManyFiles: return "too many open files";
    case errors::kDeviceIoError: return "device I/O error";
    case errors::kFileAlreadyExists: return "a file of that name is there already";
    case errors::kPathFileAccessError: return "it cannot be opened (is it a directory?)";
    default: return "door error " + std::to_string(e.number);
  }
}

void give_to_directory_owner(const std::string& path) { hw::give_to_directory_owner(path); }

void warn_if_not_owner(const std::string& door_dir, std::ostream& err) {
  std::string dir = door_dir.empty() ? std::string(".") : door_dir;
  std::optional<hw::FileOwner> owner = hw::owner_of(dir);
  hw::FileOwner me = hw::process_owner();
  if (!owner || owner->user == me.user) return;
  std::string theirs = hw::user_name_of(owner->user), mine = hw::user_name_of(me.user);
  if (hw::running_as_root()) {
    err << "dalvset: note: " << dir << " belongs to " << theirs << ", and dalvset runs as " << mine
        << ": the files it writes there keep their owners, new ones go to " << theirs << "\n";
  } else {
    err << "dalvset: warning: " << dir << " belongs to " << theirs << ", not to " << mine
        << ": a file you make there will be yours, and the door (run as " << theirs
        << ") may not write it; run dalvset as " << theirs << "\n";
  }
}

std::string plural(long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

NumberedFile::NumberedFile(const std::string& path, hw::FileMode mode) : number_(hw::free_file_number()) {
  hw::file_open(number_, path, mode);
}

NumberedFile::~NumberedFile() { hw::file_close(number_); }

std::string NumberedFile::read_all() const {
  return hw::file_read_at(number_, 0, static_cast<size_t>(hw::file_length(number_)));
}

std::string visible(std::string_view text) { return visible_padded(text, 0); }

std::string visible_padded(std::string_view text, size_t width) {
  std::string out;
  size_t columns = 0;
  for (char c : text) columns += visible_form(static_cast<unsigned char>(c), out);
  if (columns < width) out.append(width - columns, ' ');
  return out;
}

bool read_shared_file(const std::string& path, std::string& bytes, std::ostream& err) {
  try {
    NumberedFile f(path, hw::FileMode::Binary);
    hw::FileLock lock(f.number(), false);
    bytes = f.read_all();
  } catch (const RunTimeError& e) {
    err << "dalvset: cannot read " << path << ": " << failure_text(e) << "\n";
    return false;
  }
  return true;
}
