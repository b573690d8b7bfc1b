/*
 * Looks up and changes who owns a path, through the system's user and group databases. Ids travel
 * as long in FileOwner and are cast to the system's types at each call. The lookups by name first
 * try the text as a number, and failures come back as an empty optional or an error text.
 */
#include "hw/host/ownership.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hw {
namespace {

// A name made only of digits is a number.
std::optional<long> as_number(const std::string& text) {
  // At most nine digits, so std::stol cannot overflow even a 32-bit long; ten digits are looked up
  // as a name.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
    return std::nullopt;
  return std::stol(text);
}

}  // namespace

bool running_as_root() { return ::geteuid() == 0; }

FileOwner process_owner() { return {static_cast<long>(::geteuid()), static_cast<long>(::getegid())}; }

std::optional<FileOwner> owner_of(const std::string& path) {
  struct stat st {};
  // Any lstat failure gives nothing, an unsearchable parent directory included.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileOwner{static_cast<long>(st.st_uid), static_cast<long>(st.st_gid)};
}

std::string give_to(const std::string& path, FileOwner owner) {
  // An id of -1, FileOwner's default, leaves that id unchanged.
  if (::lchown(path.c_str(), static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) == 0) return {};
  return std::strerror(errno);
}

void give_to_directory_owner(const std::string& path) {
  if (!running_as_root()) return;
  size_t slash = path.find_last_of('/');
  // "a/b" gives "a", "/b" gives "/", and "b" gives ".".
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  if (std::optional<FileOwner> owner = owner_of(dir)) give_to(path, *owner);
}

std::optional<FileOwner> user_named(const std::string& name) {
  const passwd* pw = nullptr;
  // All-digit text is never tried as a name.
  if (std::optional<long> number = as_number(name))
    pw = ::getpwuid(static_cast<uid_t>(*number));
  else
    pw = ::getpwnam(name.c_str());
  if (!pw) return std::nullopt;
  return FileOwner{static_cast<long>(pw->pw_uid), static_cast<long>(pw->pw_gid)};
}

std::optional<long> group_named(const std::string& name) {
  const group* gr = nullptr;
  if (std::optional<long> number = as_number(name))
    gr = ::getgrgid(static_cast<gid_t>(*number));
  else
    gr = ::getgrnam(name.c_str());
  if (!gr) return std::nullopt;
  return static_cast<long>(gr->gr_gid);
}

std::string user_name_of(long user) {
  if (const passwd* pw = ::getpwuid(static_cast<uid_t>(user))) return pw->pw_name;
  return std::to_string(user);
}

std::string group_name_of(long group) {
  if (const struct group* gr = ::getgrgid(static_cast<gid_t>(group))) return gr->gr_name;
  return std::to_string(group);
}

}  // namespace hw
