// Who owns the door's files. A board runs its doors as a user of its own,
// while the sysop often sets the door up as root: the set-up program gives
// what it makes to the board's user, and keeps the owner of what it
// replaces, so the door can still write what it must.
#pragma once

#include <optional>
#include <string>

namespace hw {

struct FileOwner {
  long user = -1;
  long group = -1;
};

bool running_as_root();
FileOwner process_owner();
// The owner of a file or directory (a final link not followed); nothing when
// it is not there.
std::optional<FileOwner> owner_of(const std::string& path);
// Gives the path to the owner, not following a final link: "" when done,
// otherwise why not ("Operation not permitted").
std::string give_to(const std::string& path, FileOwner owner);
// Run as root, gives a file just made to the owner of the directory it was
// made in (a door directory the board's user owns stays theirs whole);
// nothing otherwise, and nothing when that cannot be done.
void give_to_directory_owner(const std::string& path);
// A user by name or number, with the user's own group; nothing when the
// system has no such user.
std::optional<FileOwner> user_named(const std::string& name);
std::optional<long> group_named(const std::string& name);
// The name of a user or a group, or its number when it has none.
std::string user_name_of(long user);
std::string group_name_of(long group);

}  // namespace hw
