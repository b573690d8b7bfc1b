#include "game/bulletin.h"

#include <algorithm>
#include <cctype>

#include "door/ansi.h"
#include "door/numbers.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "quizdb/game_state.h"
#include "setup/session.h"

namespace {

constexpr int kPlaces = 10;
constexpr size_t kRecord = 60;
constexpr size_t kNameWidth = 49;
constexpr size_t kShown = 56;  // the name and the score field; the record's four last blanks are left out
constexpr const char* kLineEnd = "\r\n";

// The score screen's colours.
constexpr const char* kHeadingColour = ansi::kBrightMagenta;
constexpr const char* kRuleColour = ansi::kBrightGreen;
constexpr const char* kLabelColour = ansi::kBrightCyan;
constexpr const char* kRecordColour = ansi::kBrightYellow;
constexpr const char* kFrameColour = ansi::kBrightBlue;
constexpr const char* kNormal = ansi::kReset;

// The double lines of the door's frames (code page 437).
constexpr char kTopLeft = '\xc9', kTopRight = '\xbb', kBottomLeft = '\xc8', kBottomRight = '\xbc';
constexpr char kDoubleAcross = '\xcd', kDoubleDown = '\xba';
constexpr char kJoinLeft = '\xc7', kJoinRight = '\xb6', kSingleAcross = '\xc4';
constexpr size_t kInside = 1 + 4 + kShown + 1;  // a blank, the "nn. " label, the record, a blank

std::string place_label(int n) {
  std::string number = std::to_string(n);
  return std::string(2 - number.size(), ' ') + number + ". ";
}

// A name comes from a drop file: a control character in it would act on
// every caller's terminal that shows the bulletin. It is shown as ^ and its
// letter instead, cut to its field so the scores stay in their column.
std::string harmless(std::string_view field, size_t width) {
  std::string out;
  for (char c : field) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      out += '^';
      out += static_cast<char>(u ^ 0x40);
    } else {
      out += c;
    }
  }
  out.resize(width, ' ');
  return out;
}

std::string shown_record(std::string record) {
  record.resize(kRecord, ' ');
  return harmless(std::string_view(record).substr(0, kNameWidth), kNameWidth) +
         harmless(std::string_view(record).substr(kNameWidth, kShown - kNameWidth), kShown - kNameWidth);
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Centred over the 60 columns of the records: 15 blanks before the board's.
std::string centred_heading(std::string_view heading) {
  return std::string((kRecord - std::min(heading.size(), kRecord)) / 2, ' ') + std::string(heading);
}

std::string plain_bulletin(const ScoreTable& table, std::string_view heading) {
  std::string text = centred_heading(heading) + kLineEnd + std::string(kRecord, '-') + kLineEnd;
  for (int n = 1; n <= kPlaces; ++n) text += trimmed(place_label(n) + shown_record(table[n])) + kLineEnd;
  return text + std::string(kRecord, '-') + kLineEnd;
}

std::string framed(char left, const std::string& inside, char right) {
  return std::string(kFrameColour) + left + inside + kFrameColour + right + kLineEnd;
}

std::string ansi_bulletin(const ScoreTable& table, std::string_view title) {
  title = title.substr(0, kInside);
  size_t margin = (kInside - title.size()) / 2;
  std::string heading = std::string(kHeadingColour) + std::string(margin, ' ') + std::string(title) +
                        std::string(kInside - margin - title.size(), ' ');
  std::string text = std::string(kNormal) + framed(kTopLeft, std::string(kInside, kDoubleAcross), kTopRight);
  text += framed(kDoubleDown, heading, kDoubleDown);
  text += framed(kJoinLeft, std::string(kRuleColour) + std::string(kInside, kSingleAcross), kJoinRight);
  for (int n = 1; n <= kPlaces; ++n)
    text += framed(kDoubleDown,
                   std::string(" ") + kLabelColour + place_label(n) + kRecordColour + shown_record(table[n]) + " ",
                   kDoubleDown);
  text += framed(kBottomLeft, std::string(kInside, kDoubleAcross), kBottomRight);
  return text + kNormal;
}

bool ends_with_ans(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail;
  for (char c : path.substr(path.size() - 4)) tail += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".ANS";
}

}  // namespace

BulletinForm bulletin_form_for(std::string_view path) {
  return ends_with_ans(path) ? BulletinForm::Ansi : BulletinForm::Plain;
}

ScoreTable score_table_from_bytes(std::string_view bytes) {
  std::string all(bytes.substr(0, kRecord * kPlaces));
  all.resize(kRecord * kPlaces, ' ');
  ScoreTable table;
  for (int n = 1; n <= kPlaces; ++n) {
    std::string record = all.substr((n - 1) * kRecord, kRecord);
    // A name written padded with NULs (by an older door) is the same name
    // padded with blanks: it shows so, and is found so.
    record.replace(0, kNameWidth, nuls_as_blanks(std::string_view(record).substr(0, kNameWidth)));
    table[n] = record;
  }
  return table;
}

std::string league_heading(std::string_view league_name) {
  return "==== " + std::string(league_name.substr(0, 32)) + " LEAGUE TOP TEN ====";
}

std::string score_bulletin(const ScoreTable& table, BulletinForm form, std::string_view heading) {
  return form == BulletinForm::Ansi ? ansi_bulletin(table, heading) : plain_bulletin(table, heading);
}

void write_score_bulletin(const ScoreTable& table) {
  const std::string& path = game.bulletin_path;
  if (path.empty()) return;
  std::string full = path[0] == '/' ? path : session.home_dir + path;
  try {
    hw::file_replace_atomically(full, score_bulletin(table, bulletin_form_for(full)));
  } catch (const RunTimeError&) {
  }
}
