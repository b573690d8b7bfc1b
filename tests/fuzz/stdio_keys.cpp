// What a board brings on standard input, made into a caller's keys (see
// support/line_feeding.h for the input's layout). The clock stands still, so
// a leftover ends only at its SE or its length.
#include <string>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/line_feeding.h"
#include "hw/line/stdio_keys_filter.h"
#include "support/door_harness.h"

namespace {

bool holds_any(std::string_view bytes, std::string_view of) { return bytes.find_first_of(of) != std::string_view::npos; }

const std::string kNotKeys("\0\n\xfa", 3);  // NUL, LF and SB never reach the door

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_support::DoorHarness world;  // its clock moves only when told
  fuzz::LineInput in = fuzz::line_input(fuzz::as_text(data, size));
  fuzz::Received got = fuzz::receive_whole_and_split(hw::stdio_keys_filter, in);
  FUZZ_CHECK(!holds_any(got.keys, kNotKeys), "a NUL, LF or SB reached the door: " + fuzz::visible(got.keys));
  FUZZ_CHECK(got.keys.size() <= in.stream.size(), "the door got more keys than bytes came");
  if (!holds_any(in.stream, kNotKeys))
    FUZZ_CHECK(got.keys == in.stream, "keys without line ends or leftovers did not pass as they were");
  FUZZ_CHECK(got.answers.empty(), "the filter sent something while receiving");
  return 0;
}
