/*
 * Reads a board's incoming records from four kinds of source into the same list of Inbound items,
 * each pairing a text with where it was found. A source that cannot be used gives an empty list,
 * while a single bad file or message is passed over and the loop goes on to the next. The JAM
 * reader fetches pieces from three open files and holds the offsets and lengths stored in the base
 * against the file sizes; the other readers take whole files under a size limit.
 */
#include "dalvset/league_inbox.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "hw/host/spool.h"

namespace league {
namespace {

constexpr size_t kStoredHeader = 190;  // FTS-0001's *.MSG header
constexpr size_t kJamBaseHeader = 1024;
constexpr size_t kJamMessageHeader = 76;
constexpr size_t kJamIndexEntry = 8;
constexpr uint32_t kJamDeleted = 0x80000000u;
constexpr uint32_t kJamNoHeader = 0xFFFFFFFFu;
// A base with more index entries than this is read up to here: far more
// messages than a data echo keeps.
constexpr uint64_t kMostJamMessages = 1000000;

std::string with_slash(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

std::string why_unread(hw::SpoolRead result) {
  switch (result) {
    case hw::SpoolRead::kMissing: return "missing";
    case hw::SpoolRead::kTooLarge: return "too large";
    default: return "cannot be read";
  }
}

// Needs four bytes from at on, so callers check the length first. The cast through unsigned char
// keeps a byte of 80h or more from being sign-extended over the higher ones. The bytes 6E 00 03 00
// give 0003006Eh.
uint32_t le32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// 12 from "12.MSG" in any letter case; nothing for any other name.
std::optional<long> message_number(const std::string& name) {
  size_t dot = name.find('.');
  // Up to nine digits are let through, so n stays within 999999999 and fits a 32-bit long. The
  // name splits at its first dot: "12.MSG.BAK" has the extension MSG.BAK and is refused.
  if (dot == 0 || dot == std::string::npos || dot > 9) return std::nullopt;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext != "MSG") return std::nullopt;
  long n = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// The explicit length makes the NUL part of the comparison; without it the literal would end after
// the M.
bool jam_signature(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "JAM\0", 4) == 0; }

// One JAM message by its index entry; its text, or why it was refused.
std::optional<std::string> jam_message_text(const hw::SpoolReader& headers, const hw::SpoolReader& texts,
                                            uint32_t header_at, std::string& why) {
  // The sum is made in 64 bits: a damaged offset of FFFFFFF0h plus 76 would wrap to 60 in 32 bits
  // and pass as inside the file. An offset below 1024 would point into the base's own header.
  if (header_at < kJamBaseHeader || uint64_t{header_at} + kJamMessageHeader > headers.size()) {
    why = "its header lies outside the header file";
    return std::nullopt;
  }
  std::string h = headers.read_at(header_at, kJamMessageHeader);
  if (h.size() != kJamMessageHeader || !jam_signature(h)) {
    why = "its header has no JAM signature";
    return std::nullopt;
  }
  uint32_t subfields = le32(h, 8);
  uint32_t attribute = le32(h, 52);
  uint32_t text_at = le32(h, 60);
  uint32_t text_len = le32(h, 64);
  if (uint64_t{header_at} + kJamMessageHeader + subfields > headers.size()) {
    why = "its subfields run past the end of the header file";
    return std::nullopt;
  }
  // A deleted message yields an empty text instead of a refusal, and read_jam_base skips empty
  // texts without a note. This comes before the checks of the text's offset and length, which need
  // not be valid for a deleted message.
  if (attribute & kJamDeleted) return std::string();
  // Checked before read_at, so a damaged length cannot ask for gigabytes.
  if (text_len > kLargestItem) {
    why = "its text is too large";
    return std::nullopt;
  }
  if (uint64_t{text_at} + text_len > texts.size()) {
    why = "its text runs past the end of the text file";
    return std::nullopt;
  }
  std::string text = texts.read_at(text_at, text_len);
  if (text.size() != text_len) {
    why = "its text cannot be read";
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<std::string> stored_message_text(const std::string& bytes, std::string& why) {
  if (bytes.size() < kStoredHeader) {
    why = "shorter than a message header";
    return std::nullopt;
  }
  // A file of exactly 190 bytes is accepted: the search starts at its end, finds nothing, and the
  // text is empty. Without a NUL the text runs to the end of the file.
  size_t end = bytes.find('\0', kStoredHeader);
  return bytes.substr(kStoredHeader, end == std::string::npos ? std::string::npos : end - kStoredHeader);
}

std::vector<Inbound> read_file_area(const std::string& dir, std::vector<std::string>& problems) {
  std::vector<Inbound> items;
  if (!hw::spool_is_directory(dir)) {
    problems.push_back("the inbox " + dir + " is no directory");
    return items;
  }
  for (const std::string& name : hw::spool_files(dir)) {
    std::string path = with_slash(dir) + name;
    Inbound item{path, {}};
    hw::SpoolRead read = hw::spool_read(path, kLargestItem, item.text);
    // A large file in a shared file area is no record: passed over quietly.
    if (read == hw::SpoolRead::kTooLarge) continue;
    if (read != hw::SpoolRead::kRead) {
      problems.push_back(path + ": " + why_unread(read));
      continue;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<Inbound> read_msg_directory(const std::string& dir, std::vector<std::string>& problems) {
  std::vector<Inbound> items;
  if (!hw::spool_is_directory(dir)) {
    problems.push_back("the inbox msg:" + dir + " is no directory");
    return items;
  }
  std::vector<std::pair<long, std::string>> messages;
  for (const std::string& name : hw::spool_files(dir))
    if (auto n = message_number(name)) messages.emplace_back(*n, name);
  // Sorted by number and not as text, so that 2.MSG comes before 10.MSG. The name decides only
  // between equal numbers, such as 1.MSG and 01.MSG.
  std::sort(messages.begin(), messages.end());
  for (const auto& [number, name] : messages) {
    std::string where = "msg:" + with_slash(dir) + name;
    std::string bytes;
    hw::SpoolRead read = hw::spool_read(with_slash(dir) + name, kLargestItem, bytes);
    if (read != hw::SpoolRead::kRead) {
      problems.push_back(where + ": " + why_unread(read));
      continue;
    }
    std::string why;
    auto text = stored_message_text(bytes, why);
    if (!text) {
      problems.push_back(where + ": " + why);
      continue;
    }
    items.push_back({where, std::move(*text)});
  }
  return items;
}

std::vector<Inbound> read_jam_base(const std::string& base, std::vector<std::string>& problems) {
  std::vector<Inbound> items;
  hw::SpoolReader headers, texts, index;
  if (!headers.open(base + ".jhr") || !texts.open(base + ".jdt") || !index.open(base + ".jdx")) {
    problems.push_back("the inbox jam:" + base + " is no JAM base (.jhr, .jdt and .jdx)");
    return items;
  }
  std::string head = headers.read_at(0, kJamBaseHeader);
  if (head.size() != kJamBaseHeader || !jam_signature(head)) {
    problems.push_back("jam:" + base + ": the header file has no JAM signature");
    return items;
  }
  // A message is reported by this number plus its place in the index: with 501 here, the third
  // entry (i = 2) is #503.
  uint32_t base_number = le32(head, 16);
  // The division drops an incomplete entry at the end: an index of 20 bytes counts as two
  // messages.
  uint64_t count = std::min<uint64_t>(index.size() / kJamIndexEntry, kMostJamMessages);
  for (uint64_t i = 0; i < count; ++i) {
    std::string where = "jam:" + base + "#" + std::to_string(base_number + i);
    std::string entry = index.read_at(i * kJamIndexEntry, kJamIndexEntry);
    // A short read ends the loop without a note, and the messages collected so far are still
    // returned.
    if (entry.size() != kJamIndexEntry) break;
    uint32_t header_at = le32(entry, 4);
    if (header_at == kJamNoHeader) continue;  // a deleted message
    std::string why;
    auto text = jam_message_text(headers, texts, header_at, why);
    if (!text) {
      problems.push_back(where + ": " + why);
      continue;
    }
    if (!text->empty()) items.push_back({where, std::move(*text)});
  }
  return items;
}

std::vector<Inbound> read_text_file(const std::string& path, std::vector<std::string>& problems) {
  std::vector<Inbound> items;
  // The whole file becomes one item, whatever number of records it holds, so telling them apart is
  // left to the caller.
  Inbound item{"text:" + path, {}};
  hw::SpoolRead read = hw::spool_read(path, kLargestTextFile, item.text);
  // No file yet: the board's script has written nothing so far.
  if (read == hw::SpoolRead::kMissing) return items;
  if (read != hw::SpoolRead::kRead) {
    problems.push_back(item.where + ": " + why_unread(read));
    return items;
  }
  items.push_back(std::move(item));
  return items;
}

}  // namespace league
