// SFDOORS.DAT as boards write it, cut short or damaged.
#include "door/session.h"
#include "fuzz/support/drop_reading.h"
#include "fuzz/support/fuzz_check.h"
#include "setup/dropfiles.h"

namespace {

// What the reader made of a file it read.
void check_caller() {
  FUZZ_CHECK(session().local_mode == 0 || session().local_mode == 1, "local mode is neither on nor off");
  FUZZ_CHECK(session().caller_baud != 0 || session().local_mode, "a caller at speed 0 is not local");
  FUZZ_CHECK(session().ansi_mode == 0 || session().ansi_mode == 1, "ANSI mode is neither on nor off");
  FUZZ_CHECK(session().page_length == 23, "the page length is not a screen of the text window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto reader = [](const std::string& path, std::string&) {
    int16_t got = read_sfdoors(path);
    if (got == 0) check_caller();
    return got;
  };
  fuzz::read_text_drop_file("SFDOORS.DAT", reader, data, size);
  return 0;
}
