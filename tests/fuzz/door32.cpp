// DOOR32.SYS as boards write it, cut short or damaged.
#include "door/session.h"
#include "fuzz/support/drop_reading.h"
#include "fuzz/support/fuzz_check.h"
#include "setup/dropfiles.h"

namespace {

// What the reader made of a file it read.
void check_caller(const HandedLine& handed) {
  bool handed_over = handed.comm_type == 1 || handed.comm_type == 2;
  FUZZ_CHECK(session().local_mode == (handed_over ? 0 : 1), "remote without a line the door can drive");
  FUZZ_CHECK(session().com_port == 0, "a port number from a file that names none");
  FUZZ_CHECK(session().ansi_mode == 0 || session().ansi_mode == 1, "ANSI mode is neither on nor off");
  FUZZ_CHECK(session().page_length == 23, "the page length is not a screen of the text window");
  // A time line over a day's minutes is seconds; one of a day or less, minutes.
  FUZZ_CHECK(handed.seconds_left == 0
                 ? session().minutes_granted <= 1440
                 : handed.seconds_left > 1440 && session().minutes_granted == handed.seconds_left / 60,
             "the time left was taken as neither minutes nor seconds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto reader = [](const std::string& path, std::string& given) {
    HandedLine handed;
    int16_t got = read_door32(path, handed);
    given = std::to_string(handed.comm_type) + "/" + std::to_string(handed.handle);
    if (got == 0) check_caller(handed);
    return got;
  };
  fuzz::read_text_drop_file("DOOR32.SYS", reader, data, size);
  return 0;
}
