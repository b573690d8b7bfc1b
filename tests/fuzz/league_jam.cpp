// A JAM base as it may lie on a board's disk, written by any tosser, cut
// short or damaged: the input is split into the header, text and index
// files. Reading it must never fail as a whole for one message, never read
// outside the files, and give each message's text within the bound.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "dalvset/league_inbox.h"
#include "fuzz/support/fuzz_check.h"

namespace {

// A directory of the run's own for the three files, removed at its end.
struct BaseDir {
  std::string path;
  BaseDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-jam.XXXXXX").string();
    path = std::string(::mkdtemp(pattern.data())) + "/";
  }
  ~BaseDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& base_dir() {
  static const BaseDir dir;
  return dir.path;
}

void write(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

uint32_t length_at(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

}  // namespace

// The input: the header file's length and the text file's (4 bytes each,
// little-endian), then the header file, the text file, and the index file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz::as_text(data, size);
  size_t at = std::min<size_t>(8, in.size());
  size_t jhr = std::min<size_t>(length_at(in, 0), in.size() - at);
  std::string_view headers = in.substr(at, jhr);
  at += jhr;
  size_t jdt = std::min<size_t>(length_at(in, 4), in.size() - at);
  std::string_view texts = in.substr(at, jdt);
  std::string_view index = in.substr(at + jdt);
  std::string base = base_dir() + "area";
  write(base + ".jhr", headers);
  write(base + ".jdt", texts);
  write(base + ".jdx", index);

  std::vector<std::string> problems;
  auto items = league::read_jam_base(base, problems);
  FUZZ_CHECK(items.size() + problems.size() <= index.size() / 8 + 1, "at most one item or problem a message");
  for (const auto& item : items) {
    FUZZ_CHECK(!item.text.empty() && item.text.size() <= league::kLargestItem, "a message's text within the bound");
    FUZZ_CHECK(item.text.size() <= texts.size(), "a text from inside the text file");
  }
  return 0;
}
