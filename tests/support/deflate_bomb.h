// A small deflate stream (zlib's, as MCCP sends) that inflates a thousand
// times over: 88 bytes for 64 KiB of "Q" and Enter, zlib.compress(b"Q\r" *
// 32768, 9). A caller who could make the door inflate it would type Q and
// Enter 32,768 times.
#pragma once

#include <string>

namespace testing_support {

inline std::string deflated_q_and_enter() {
  using namespace std::string_literals;
  return "\x78\xda\xed\xc2\x81\x10\x00\x00\x00\x03\x21\x82\xc1\xbd\xbf\xcc\x44\xba\x6a\x01"s + std::string(62, '\0') +
         "\xc0\x0e\x17\x16\x02\xc2"s;
}

}  // namespace testing_support
