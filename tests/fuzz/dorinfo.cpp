// DORINFO1.DEF as boards write it, cut short or damaged.
#include "door/session.h"
#include "fuzz/support/drop_reading.h"
#include "fuzz/support/fuzz_check.h"
#include "setup/dropfiles.h"

namespace {

// What the reader made of a file it read.
void check_caller() {
  FUZZ_CHECK(session().caller_baud != 0 || session().com_port == 0, "a caller at speed 0 is on a port");
  FUZZ_CHECK(session().local_mode == (session().com_port == 0 ? 1 : 0), "local mode does not follow the port");
  FUZZ_CHECK(session().ansi_mode == 0 || session().ansi_mode == 1, "ANSI mode is neither on nor off");
  FUZZ_CHECK(session().page_length == 23, "the page length is not a screen of the text window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto reader = [](const std::string& path, std::string&) {
    int16_t got = read_dorinfo(path);
    if (got == 0) check_caller();
    return got;
  };
  fuzz::read_text_drop_file("DORINFO1.DEF", reader, data, size);
  return 0;
}
