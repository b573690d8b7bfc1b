// DOOR.SYS as boards write it, cut short or damaged.
#include "door/session.h"
#include "fuzz/support/drop_reading.h"
#include "fuzz/support/fuzz_check.h"
#include "setup/dropfiles.h"

namespace {

// What the reader made of a file it read.
void check_caller() {
  FUZZ_CHECK(session().local_mode == (session().com_port == 0 ? 1 : 0), "local mode does not follow the port");
  FUZZ_CHECK(session().ansi_mode == 0 || session().ansi_mode == 1, "ANSI mode is neither on nor off");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto reader = [](const std::string& path, std::string&) {
    int16_t got = read_doorsys(path);
    if (got == 0) check_caller();
    return got;
  };
  fuzz::read_text_drop_file("DOOR.SYS", reader, data, size);
  return 0;
}
