// Where a board's records arrive, read and never written: the league's file
// area (every file read by its content, whatever its name), a *.MSG
// directory (FTS-0001 stored messages), a JAM base (read one message at a
// time, every offset and length checked, so that a damaged message refuses
// only itself), or a text file a board's script writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dalvset/league_transport.h"

namespace league {

// The largest item read: far above a record's 32 KiB with any wrapping; a
// larger file or message is skipped with a note.
constexpr size_t kLargestItem = 256 * 1024;
// The largest text file read whole.
constexpr size_t kLargestTextFile = 32 * 1024 * 1024;

std::vector<Inbound> read_file_area(const std::string& dir, std::vector<std::string>& problems);
std::vector<Inbound> read_msg_directory(const std::string& dir, std::vector<std::string>& problems);
std::vector<Inbound> read_jam_base(const std::string& base, std::vector<std::string>& problems);
std::vector<Inbound> read_text_file(const std::string& path, std::vector<std::string>& problems);

// The text of one stored message (the bytes of a *.MSG file): after the
// 190-byte header, up to the first NUL. Without a value, why in why.
std::optional<std::string> stored_message_text(const std::string& bytes, std::string& why);

}  // namespace league
