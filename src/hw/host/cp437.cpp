#include "hw/host/cp437.h"

namespace hw {

int unicode_to_cp437(char32_t ch) {
  if (ch < 0x80) return static_cast<int>(ch);
  // Only typed keys come this way, a few a second: a search is enough.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x20) byte = 0x7F;  // the ASCII range was answered above
    if (kCp437ToUnicode[byte] == ch) return byte;
  }
  return -1;
}

int encode_utf8(char32_t ch, char* out) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    return 1;
  }
  if (ch < 0x800) {
    out[0] = static_cast<char>(0xC0 | (ch >> 6));
    out[1] = static_cast<char>(0x80 | (ch & 0x3F));
    return 2;
  }
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return 0;
  if (ch < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (ch >> 12));
    out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (ch & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (ch >> 18));
  out[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (ch & 0x3F));
  return 4;
}

std::string utf8_of_cp437(uint8_t byte) {
  char buf[4];
  return std::string(buf, encode_utf8(kCp437ToUnicode[byte], buf));
}

}  // namespace hw
