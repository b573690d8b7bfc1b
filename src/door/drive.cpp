#include "door/drive.h"

#include <algorithm>
#include <string>

#include "door/numbers.h"
#include "door/session.h"
#include "hw/host/process.h"
#include "hw/io/io.h"

namespace {

constexpr size_t kChatLineLength = 90;

}  // namespace

std::string CURDRIVE() { return std::string(); }

std::string CURDIR() {
  std::string path = hw::current_directory();
  return path.empty() ? path : CURDRIVE() + path;
}

void CHDRIVE(const std::string& path) {
  // What CURDIR could not name cannot be gone back to; on DOS the empty
  // text would have selected drive A.
  if (!path.empty()) hw::change_directory(path);
}

void WRAPWORD() {
  session().erase_text = "\b \b";
  if (session().chat_word_pos <= 0) session().chat_word_pos = 1;
  size_t at = static_cast<size_t>(session().chat_word_pos);
  if (session().chat_line.size() < at) session().chat_line.resize(at, ' ');
  session().chat_line[at - 1] = ' ';
  // The character that overflowed the line was stored but never echoed.
  int shown = std::max(session().chat_word_pos - 2, 0);
  for (int i = 0; i < shown; ++i) SENDTEXT(session().erase_text);
  if (session().chat_word_pos != 1) {
    session().chat_line = trim_right(session().chat_line);
    SENDTEXT(session().crlf);
    SENDTEXT(session().chat_line);
    session().page_lines = static_cast<int16_t>(session().page_lines + 1);
  }
  session().chat_column = static_cast<int16_t>(shown);
  session().chat_word_pos = 0;
  session().chat_line = std::string(kChatLineLength, ' ');
}
