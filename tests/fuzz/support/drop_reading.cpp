#include "fuzz/support/drop_reading.h"

#include "door/session.h"
#include "fuzz/support/door_state.h"
#include "fuzz/support/fuzz_check.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "setup/dropfiles.h"

namespace fuzz {
namespace {

struct Reading {
  std::string outcome;
  std::string summary;
  std::string given;
};

// The start of a reader's call as initialize leaves it: a fresh run, the
// drop directory known.
Reading read_once(const std::string& name, const DropReader& reader, std::string_view bytes) {
  testing_support::DoorHarness world;  // a program just started, undone when the reading ends
  session().routine_name = "initialize";
  session().drop_dir = scratch_dir();
  scratch_door().write(name, std::string(bytes));

  Reading r;
  try {
    r.outcome = "returned " + std::to_string(reader(scratch_door().path(name), r.given));
  } catch (const RunTimeError& e) {
    FUZZ_CHECK(e.number > 0, "a run-time error without a number: " + e.detail);
    r.outcome = "error " + std::to_string(e.number);
  }
  FUZZ_CHECK(no_file_open(), name + " was left open (" + r.outcome + ")");
  r.summary = session_summary();
  return r;
}

}  // namespace

std::string read_text_drop_file(const std::string& name, const DropReader& reader, const uint8_t* data,
                                size_t size) {
  std::string_view bytes = as_text(data, size);
  Reading other = read_once(name, reader, with_other_line_ends(bytes));
  Reading first = read_once(name, reader, bytes);
  FUZZ_CHECK(first.outcome == other.outcome,
             name + " read as \"" + first.outcome + "\" but \"" + other.outcome + "\" with other line ends");
  FUZZ_CHECK(first.summary == other.summary,
             name + " read differently with other line ends:\n" + first.summary + "--- against ---\n" + other.summary);
  FUZZ_CHECK(first.given == other.given, name + " handed back " + first.given + " but " + other.given +
                                             " with other line ends");
  FUZZ_CHECK(first.outcome != "returned 1", name + " exists but was read as missing");
  return first.outcome;
}

}  // namespace fuzz
