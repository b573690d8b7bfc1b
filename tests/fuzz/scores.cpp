// The shared top-ten table as another node, a crash or a hand edit may have
// left it. The input's first two bytes are the player's score (low byte
// first), the third the length of the player's name, then the name, and the
// rest is TROVELL.SCR.
#include <algorithm>
#include <map>
#include <string>

#include "door/numbers.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "fuzz/support/door_state.h"
#include "fuzz/support/fuzz_check.h"
#include "game/game.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/io/io.h"
#include "quizdb/game_state.h"

namespace {

const char* const kScores = "TROVELL/TROVELL.SCR";
constexpr size_t kRecord = 60;
constexpr size_t kTable = 600;
constexpr size_t kNameWidth = 49;

struct Player {
  std::string name;
  int32_t score = 0;
};

Player player_of(std::string_view& bytes) {
  Player p;
  if (bytes.size() < 3) {
    bytes = {};
    return p;
  }
  p.score = static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8;
  size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[2]) % 50, bytes.size() - 3);
  p.name = std::string(bytes.substr(3, length));
  bytes.remove_prefix(3 + length);
  return p;
}

// The places as the door reads them: a short file has empty places after it.
std::vector<std::string> places(const std::string& file) {
  std::string table = file.substr(0, kTable);
  table.resize(kTable, ' ');
  std::vector<std::string> out;
  for (size_t at = 0; at < kTable; at += kRecord) out.push_back(table.substr(at, kRecord));
  return out;
}

double score_of(const std::string& place) { return text_value(std::string_view(place).substr(50)); }

// A local player at the end of a quiz, as the game leaves the session.
void local_player(const Player& p) {
  session().home_dir = fuzz::scratch_door().dir();
  session().local_mode = true;
  session().ansi_mode = 1;
  session().crlf = "\r\n";
  SETLOCAL(&session().local_mode);
  game().player_name = p.name;
  game().player_score = p.score;
}

void check_shown() {
  FUZZ_CHECK(fuzz::no_file_open(), "showing the table left the score file open");
  FUZZ_CHECK(hw::local_screen().cursor_row() <= hw::kWindowRows, "the table left the cursor on the status rows");
}

// An update takes one place out and puts the player's in, with the table
// sorted; or it leaves the table as it was. Nothing after the table changes.
void check_updated(const std::string& before, const std::string& after, const Player& p) {
  FUZZ_CHECK(fuzz::no_file_open(), "recording the score left the score file open");
  if (before.size() > kTable)
    FUZZ_CHECK(after.size() == before.size() && after.compare(kTable, std::string::npos, before, kTable) == 0,
               "the bytes after the table changed");
  else
    FUZZ_CHECK(after.size() == before.size() || after.size() == kTable,
               "a " + std::to_string(before.size()) + "-byte table became " + std::to_string(after.size()));
  std::vector<std::string> was = places(before), now = places(after);
  if (was == now) return;
  for (size_t n = 0; n + 1 < now.size(); ++n)
    FUZZ_CHECK(!(score_of(now[n + 1]) > score_of(now[n])),
               "place " + std::to_string(n + 2) + " scores above place " + std::to_string(n + 1));
  std::map<std::string, int> count;
  for (const std::string& place : was) ++count[place];
  for (const std::string& place : now) --count[place];
  int gone = 0, come = 0;
  std::string added;
  for (const auto& [place, c] : count) {
    if (c > 0) gone += c;
    if (c < 0) come -= c, added = place;
  }
  // A player already holding that very record may only have the table
  // sorted again.
  FUZZ_CHECK(gone == come && come <= 1, "the update changed " + std::to_string(gone) + " places for " +
                                            std::to_string(come) + " new ones");
  if (come == 0) return;
  std::string name_field = p.name.substr(0, kNameWidth);
  name_field.resize(kNameWidth, ' ');
  FUZZ_CHECK(added.compare(0, kNameWidth, name_field) == 0, "the new place is not the player's: " + added);
  FUZZ_CHECK(score_of(added) == p.score, "the new place does not hold the player's score: " + added);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz::as_text(data, size);
  Player p = player_of(bytes);
  std::string before(bytes);
  const auto& door = fuzz::scratch_door();

  testing_support::DoorHarness world;
  world.keys.set_idle_action([] {});
  local_player(p);
  door.write(kScores, before);
  READ_SCORES();
  check_shown();
  FUZZ_CHECK(door.read(kScores) == before, "showing the table changed the file");

  write_scores();
  check_updated(before, door.read(kScores), p);
  return 0;
}
