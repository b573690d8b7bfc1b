// Files only their owner may read: the league's secret key. Made with mode
// 0600 from the start (never widened and then narrowed), and checked, so
// that a key another user could read is noticed.
#pragma once

#include <string>
#include <string_view>

namespace hw {

// Makes the file holding bytes, mode 0600; error 58 when something is there
// already. A file that cannot be written whole is removed again.
void file_create_private(const std::string& path, std::string_view bytes);

// The file's permission bits (0600, 0644, ...); -1 when it cannot be looked at.
int file_permissions(const std::string& path);

}  // namespace hw
