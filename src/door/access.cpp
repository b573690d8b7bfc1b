#include "door/access.h"

#include "hw/host/files.h"

int16_t ACCESS(const std::string& path) { return hw::file_readable(path) ? 0 : 1; }

void REPLACST(std::string& text, const std::string& find, const std::string& replacement, int16_t& changed,
              int16_t& error) {
  changed = 0;
  if (find.empty()) {
    error = -1;
    return;
  }
  error = 0;
  if (find == replacement) return;
  size_t p = text.find(find);
  if (p == std::string::npos) return;
  while (p != std::string::npos) {
    text.replace(p, find.size(), replacement);
    p = text.find(find, p + replacement.size());
  }
  changed = -1;
}
