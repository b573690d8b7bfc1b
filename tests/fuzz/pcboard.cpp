// PCBOARD.SYS and the caller's record in the board's user file. The input's
// first 128 bytes are PCBOARD.SYS (all of it when shorter) and the rest is the
// user file that PCBOARD.DAT names.
#include <string>

#include "door/session.h"
#include "fuzz/support/door_state.h"
#include "fuzz/support/fuzz_check.h"
#include "hw/host/errors.h"
#include "setup/drop_files.h"
#include "setup/dropfiles.h"

namespace {

constexpr size_t kSysLength = 128;
constexpr int64_t kUserRecordLength = 400;

void write_pcboard_dat() {
  static bool written = false;
  if (written) return;
  written = true;
  fuzz::scratch_door().write("PCBOARD.DAT", setup_testing::pcboard_dat(fuzz::scratch_door().path("USERS")));
}

std::string outcome_of(int16_t (*reader)()) {
  try {
    return "returned " + std::to_string(reader());
  } catch (const RunTimeError& e) {
    FUZZ_CHECK(e.number > 0, "a run-time error without a number: " + e.detail);
    return "error " + std::to_string(e.number);
  }
}

void check_sys(const std::string& outcome, size_t sys_size) {
  // The reader takes up to the port character at 125.
  FUZZ_CHECK(outcome == (sys_size >= 126 ? "returned 0" : "error 62"), "PCBOARD.SYS of " +
                                                                         std::to_string(sys_size) + " bytes: " + outcome);
  FUZZ_CHECK(fuzz::no_file_open(), "PCBOARD.SYS was left open");
  if (outcome != "returned 0") return;
  FUZZ_CHECK(session().node_number >= 1 && session().node_number <= 255,
             "node " + std::to_string(session().node_number));
  FUZZ_CHECK(session().local_mode == 0 || session().local_mode == 1, "local mode is neither on nor off");
}

void check_user(const std::string& outcome, int64_t user_file_size) {
  FUZZ_CHECK(fuzz::no_file_open(), "the user file was left open");
  int64_t r = session().user_record;
  bool held = r >= 1 && r * kUserRecordLength <= user_file_size;
  // A record the file does not hold is no caller of this board, never a read
  // from somewhere else.
  FUZZ_CHECK(outcome == (held ? "returned 0" : "returned 1"),
             "record " + std::to_string(r) + " of a " + std::to_string(user_file_size) + "-byte file: " + outcome);
  if (!held) return;
  FUZZ_CHECK(session().security_level >= 0 && session().security_level <= 255, "security outside a byte");
  FUZZ_CHECK(session().page_length >= 0 && session().page_length <= 255, "page length outside a byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz::as_text(data, size);
  std::string sys(bytes.substr(0, kSysLength));
  std::string users(bytes.substr(std::min(size, kSysLength)));

  testing_support::DoorHarness world;
  session().routine_name = "initialize";
  session().drop_dir = fuzz::scratch_dir();
  fuzz::scratch_door().write("PCBOARD.SYS", sys);
  fuzz::scratch_door().write("USERS", users);
  write_pcboard_dat();

  std::string outcome = outcome_of(read_pcbsys);
  check_sys(outcome, sys.size());
  if (outcome != "returned 0") return 0;
  check_user(outcome_of(read_pcbuser), static_cast<int64_t>(users.size()));
  return 0;
}
