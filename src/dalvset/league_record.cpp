/*
 * Writes league records and rosters as signed text, reads them back, and cuts candidates for both
 * out of foreign text. Writing lays out the lines, signs them and splits the base64 signature over
 * two sig lines. Reading trims and splits the text, moves a LineReader through it in fixed order
 * to fill the struct, and stops at the first fault with its reason. The signature is then checked
 * over text rebuilt from the parsed fields, not over the input, so the reader and writer of a
 * field must change together.
 */
#include "dalvset/league_record.h"

#include <sodium.h>

#include <charconv>
#include <set>
#include <stdexcept>

namespace league {

namespace {

constexpr size_t kKeyBase64 = 44;        // 32 bytes
// Padded base64 turns each started group of 3 bytes into 4 characters: 64 bytes are 22 groups,
// hence 88.
constexpr size_t kSignatureBase64 = 88;  // 64 bytes
// All 88 behind the prefix would make 100 columns, over kMostColumns, so the last 24 go on a
// second line.
constexpr size_t kFirstSigPart = 64;     // "sig ed25519 " and these: 76 columns
constexpr const char* kKeyPrefix = "key ed25519 ";
constexpr const char* kFirstSigPrefix = "sig ed25519 ";
constexpr const char* kSigPrefix = "sig ";

// sodium_init may be called repeatedly: it returns 1 once the library is already set up, so only a
// negative result is a failure.
void need_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as one writes it: no leading zero (but "0" itself), at
// most `digits` digits.
bool read_number(std::string_view text, size_t digits, long& value) {
  // The callers pass at most 9 digits, which fit even a 32-bit long, so from_chars below cannot
  // overflow.
  if (text.empty() || text.size() > digits) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  // "007" would be written back as "7" by the signed text, so only one spelling of a number is
  // accepted.
  if (text.size() > 1 && text[0] == '0') return false;
  value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return true;
}

// Unlike read_number this wants leading zeros: in a date, "08" at its place gives 8. The length is
// checked before any character is read.
bool fixed_digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!is_digit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// month must be 1 to 12, as it indexes the table; is_date tests that before calling. February 2000
// has 29 days, February 2100 has 28.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// escape_text writes just these bytes as %XX wherever they stand, and unescape_text refuses them
// bare. Edge blanks depend on position and are handled apart.
bool must_escape(unsigned char c) { return c == '%' || c < 0x20 || c >= 0x7f; }

// Lower-case digits give -1 like any other bad character, so %E1 has no second spelling %e1.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_printable_ascii(std::string_view line) {
  for (unsigned char c : line)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// Blanks that a hop adds at a line's end thus do not break the signature. The price is that no
// value can end in a bare blank, which is why escape_text writes that one as %20.
std::string right_trimmed(std::string_view line) {
  size_t end = line.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(line.substr(0, end + 1));
}

// substr stops at the end of text, so a text shorter than head compares unequal instead of being
// read past its end.
bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// A final LF adds no empty line, but an empty line elsewhere is kept, and the readers then refuse
// it as matching no pattern.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // The CR must go before the trimming, as blanks before it would otherwise not be at the end. A
    // CR in mid-line stays and check_lines refuses it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(right_trimmed(line));
    at = end + 1;
  }
  return lines;
}

// Reads the record's lines one after another, each against its pattern.
class LineReader {
 public:
  explicit LineReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool at_end() const { return next_ >= lines_.size(); }
  // Valid only while at_end() is false.
  const std::string& peek() const { return lines_[next_]; }
  // The value after "word " on the next line; false when the line is not one.
  bool take(std::string_view word, std::string& value) {
    // A line that does not match is not consumed and value keeps its old content, so a caller can
    // try another word on the same line.
    if (at_end()) return false;
    const std::string& line = lines_[next_];
    // The size test comes first because line[word.size()] is read after it. That character must be
    // a blank, so "scores 5" is not taken for the word "score".
    if (line.size() <= word.size() || !starts_with(line, word) || line[word.size()] != ' ') return false;
    value = line.substr(word.size() + 1);
    ++next_;
    return true;
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// Nine digits reach exactly kMostCounter, so the digit limit and the range agree.
bool is_counter(std::string_view text, long& value) {
  return read_number(text, 9, value) && value >= 1 && value <= kMostCounter;
}

// For "42 2026-12-21 JOHN DOE" the first blank is at 2, rest starts at the date, rest[10] is the
// second blank and the name starts at rest[11].
bool read_score_line(const std::string& value, ScoreLine& s, std::string& why) {
  size_t blank = value.find(' ');
  long score = 0;
  if (blank == std::string::npos || !read_number(value.substr(0, blank), 5, score) || score < 1) {
    why = "a score is not a number from 1 to " + std::to_string(kMostScore);
    return false;
  }
  std::string rest = value.substr(blank + 1);
  // 12 is the date, a blank and one byte of name. The size is tested first so that rest[10]
  // exists.
  if (rest.size() < 12 || rest[10] != ' ' || !is_date(rest.substr(0, 10))) {
    why = "a score's date is not YYYY-MM-DD";
    return false;
  }
  s.score = static_cast<int>(score);
  s.date = rest.substr(0, 10);
  // The limit counts the bytes after unescaping; how wide the escaped form may be is left to the
  // column check in check_lines.
  if (!unescape_text(rest.substr(11), s.name) || s.name.empty() || s.name.size() > kMostNameBytes) {
    why = "a name is not 1 to " + std::to_string(kMostNameBytes) + " bytes, escaped as the league writes them";
    return false;
  }
  return true;
}

bool read_title(const std::string& value, std::string& title) {
  return unescape_text(value, title) && !title.empty() && title.size() <= kMostTitleBytes;
}

// take removes "key ", then the 8 characters of "ed25519 " are skipped and the remainder must
// decode to exactly 32 bytes.
bool read_key(LineReader& in, std::string& key) {
  std::string value;
  return in.take("key", value) && starts_with(value, "ed25519 ") &&
         from_base64(std::string_view(value).substr(8), crypto_sign_PUBLICKEYBYTES, key);
}

bool read_signature(LineReader& in, std::string& signature) {
  std::string first, second;
  // Both parts have an exact length, 8 + 64 here and 24 below, so the signature can be broken
  // across its lines at one place only.
  if (!in.take("sig", first) || !starts_with(first, "ed25519 ") || first.size() != 8 + kFirstSigPart)
    return false;
  if (!in.take("sig", second) || second.size() != kSignatureBase64 - kFirstSigPart) return false;
  return from_base64(first.substr(8) + second, crypto_sign_BYTES, signature);
}

// The lines before the scores, each with its pattern; the reason when one
// does not match.
std::string read_head(LineReader& in, Record& r) {
  // take writes some values straight into r before they are checked, so after a refusal r may hold
  // a bad value; only a Parsed with ok true has fields to rely on.
  std::string v;
  long n = 0;
  if (!in.take("league", r.league) || !is_league_name(r.league)) return "the league line is missing or malformed";
  if (!in.take("board", r.board) || !is_address(r.board)) return "the board line is not an FTN address";
  if (!in.take("title", v) || !read_title(v, r.title)) return "the title line is missing or malformed";
  if (!in.take("epoch", v) || !is_counter(v, n)) return "the epoch is not a number from 1 to 999999999";
  r.epoch = n;
  if (!in.take("seq", v) || !is_counter(v, n)) return "the seq is not a number from 1 to 999999999";
  r.seq = n;
  if (!in.take("issued", r.issued) || !is_timestamp(r.issued)) return "the issued line is not YYYY-MM-DDTHH:MM:SSZ";
  if (!read_key(in, r.public_key)) return "the key line is not an Ed25519 key in base64";
  return {};
}

std::string read_scores(LineReader& in, Record& r) {
  std::string v, why;
  std::set<std::string> names;
  while (!in.at_end() && starts_with(in.peek(), "score ")) {
    // Tested before the line is read: 500 lines pass and the 501st is refused.
    if (r.scores.size() == kMostScoreLines) return "more than " + std::to_string(kMostScoreLines) + " score lines";
    // This cannot fail: the loop saw "score " and, the lines being right-trimmed, something
    // follows the blank. Each round therefore consumes a line.
    in.take("score", v);
    ScoreLine s;
    if (!read_score_line(v, s, why)) return why;
    // Names are compared as unescaped bytes, so names that differ only in case are two names.
    if (!names.insert(s.name).second) return "the same name stands on two score lines";
    r.scores.push_back(s);
  }
  long count = 0;
  if (!in.take("end", v) || !read_number(v, 3, count)) return "the end line is missing or malformed";
  // The count reveals lines lost on the way with a clearer reason than a failed signature would
  // give.
  if (static_cast<size_t>(count) != r.scores.size()) return "the end count does not match the score lines";
  return {};
}

std::string check_lines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.size() > kMostColumns) return "a line is longer than 79 columns";
    if (!is_printable_ascii(line)) return "a line holds a byte that is not printable 7-bit text";
  }
  return {};
}

// The version line: a record of a newer version is refused, as this
// program cannot know what it means.
std::string check_version(const std::string& first) {
  // The blank matters: without it a roster's first line, which begins with the same magic, would
  // pass this test.
  std::string head = std::string(kRecordMagic) + " ";
  if (!starts_with(first, head)) return "it does not start with the TROVELL-LEAGUE line";
  long version = 0;
  if (!read_number(std::string_view(first).substr(head.size()), 9, version))
    return "the version on the first line is not a number";
  if (version != kRecordVersion) return "unknown version " + first.substr(head.size());
  return {};
}

}  // namespace

std::string escape_text(std::string_view raw) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    // The unsigned byte keeps the table index below within 0 to 15; a negative char would index
    // before the table.
    auto c = static_cast<unsigned char>(raw[i]);
    // Only the outermost blanks are escaped, so two blanks before A become "%20 A". That is enough
    // to keep trimming and splitting from eating them.
    bool edge_blank = c == ' ' && (i == 0 || i + 1 == raw.size());
    if (must_escape(c) || edge_blank) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool unescape_text(std::string_view escaped, std::string& raw) {
  raw.clear();
  for (size_t i = 0; i < escaped.size(); ++i) {
    auto c = static_cast<unsigned char>(escaped[i]);
    if (c != '%') {
      if (must_escape(c)) return false;
      raw += static_cast<char>(c);
      continue;
    }
    // Two characters must follow the '%': "%4" fails here, while "%41" just passes.
    if (i + 2 >= escaped.size()) return false;
    int hi = hex_value(escaped[i + 1]), lo = hex_value(escaped[i + 2]);
    if (hi < 0 || lo < 0) return false;
    raw += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Escaping the result again must give the input. "%41" decodes to A, which is written as "A", so
  // it is refused, and so is a bare blank at either end.
  return escape_text(raw) == escaped;
}

std::string base64_of(std::string_view bytes) {
  need_sodium();
  // The length macro counts the closing NUL: 32 bytes give 45, and 44 remain after the resize.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // its NUL
  return out;
}

bool from_base64(std::string_view text, size_t length, std::string& bytes) {
  need_sodium();
  std::string out(length, '\0');
  size_t got = 0;
  const char* end = nullptr;
  // The buffer is exactly length bytes, so a text that decodes to more fails here. bytes is
  // written only once all the checks have passed.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &got, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  // As end is passed, libsodium may stop at a foreign character and still report success, so the
  // text must be seen to be used up.
  if (got != length || end != text.data() + text.size()) return false;
  // One text for one key: no stray bits in the last character.
  if (base64_of(out) != text) return false;
  bytes = out;
  return true;
}

KeyPair make_key_pair() {
  need_sodium();
  KeyPair k;
  k.public_key.resize(crypto_sign_PUBLICKEYBYTES);
  k.secret_key.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.public_key.data()),
                      reinterpret_cast<unsigned char*>(k.secret_key.data()));
  return k;
}

std::string sign_text(std::string_view text, const std::string& secret_key) {
  need_sodium();
  // libsodium takes the key as a bare pointer and reads 64 bytes from it, so a short string would
  // be read past its end.
  if (secret_key.size() != crypto_sign_SECRETKEYBYTES) throw std::runtime_error("the secret key is not 64 bytes");
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       reinterpret_cast<const unsigned char*>(secret_key.data()));
  return sig;
}

bool signature_holds(std::string_view text, const std::string& signature, const std::string& public_key) {
  need_sodium();
  // A key or signature of the wrong size gives false, not an exception, so for the parsers it is a
  // plain refusal.
  if (signature.size() != crypto_sign_BYTES || public_key.size() != crypto_sign_PUBLICKEYBYTES) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                     reinterpret_cast<const unsigned char*>(public_key.data())) == 0;
}

bool fits_on_a_line(const ScoreLine& s) {
  // 6 is "score " and 10 the date. Score 99999 leaves 56 columns: a 49-byte name with three
  // escapes takes 55 and fits, with four it takes 57 and does not.
  return 6 + std::to_string(s.score).size() + 1 + 10 + 1 + escape_text(s.name).size() <= kMostColumns;
}

// Used for signing and for checking alike. A change to any byte here, even to the order of lines,
// makes records signed earlier fail.
std::string signed_part(const Record& r) {
  std::string text = std::string(kRecordMagic) + " " + std::to_string(kRecordVersion) + "\n";
  text += "league " + r.league + "\n";
  text += "board " + r.board + "\n";
  text += "title " + escape_text(r.title) + "\n";
  text += "epoch " + std::to_string(r.epoch) + "\n";
  text += "seq " + std::to_string(r.seq) + "\n";
  text += "issued " + r.issued + "\n";
  text += kKeyPrefix + base64_of(r.public_key) + "\n";
  for (const ScoreLine& s : r.scores)
    text += "score " + std::to_string(s.score) + " " + s.date + " " + escape_text(s.name) + "\n";
  // No LF follows the count; record_text adds it outside the signed text.
  return text + "end " + std::to_string(r.scores.size());
}

std::string record_text(Record r, const std::string& secret_key) {
  // r.signature is not read: the new signature goes into the returned text only.
  std::string body = signed_part(r);
  std::string sig = base64_of(sign_text(body, secret_key));
  return body + "\n" + kFirstSigPrefix + sig.substr(0, kFirstSigPart) + "\n" + kSigPrefix +
         sig.substr(kFirstSigPart) + "\n";
}

Parsed parse_record(std::string_view text) {
  Parsed p;
  // Tested before the text is split, so an oversized input costs no further work.
  if (text.size() > kMostRecordBytes) {
    p.reason = "longer than 32 KiB";
    return p;
  }
  std::vector<std::string> lines = split_lines(text);
  if (lines.empty()) {
    p.reason = "empty";
    return p;
  }
  // Each check returns an empty reason when it passes. The version goes first, so a newer format
  // is named as such and not blamed for breaking this version's line rules.
  if ((p.reason = check_version(lines[0])).size()) return p;
  if ((p.reason = check_lines(lines)).size()) return p;
  LineReader in({lines.begin() + 1, lines.end()});
  Record& r = p.record;
  if ((p.reason = read_head(in, r)).size()) return p;
  if ((p.reason = read_scores(in, r)).size()) return p;
  if (!read_signature(in, r.signature)) {
    p.reason = "the sig lines are missing or malformed";
    return p;
  }
  // Even one empty line after the second sig line counts as text and refuses the record.
  if (!in.at_end()) {
    p.reason = "text follows the sig lines";
    return p;
  }
  if (!signature_holds(signed_part(r), r.signature, r.public_key)) {
    p.reason = "the signature does not match: the record was changed after signing, or forged";
    return p;
  }
  p.ok = true;
  return p;
}

// Goes through the text line by line, collecting from a first line on. A candidate closes at its
// second sig line, at a line that cannot follow the first one, at another first line, or at the
// end of the text.
std::vector<std::string> find_records(std::string_view text) {
  std::vector<std::string> found;
  std::string current;
  bool inside = false, first_sig_seen = false, too_long = false;
  auto close = [&] {
    // The limit is needed here too: a first line can close candidate 1000 and open another, which
    // the final close() must then not add.
    if (inside && found.size() < kMostCandidates) found.push_back(current);
    inside = first_sig_seen = too_long = false;
    current.clear();
  };
  size_t at = 0;
  while (at < text.size() && found.size() < kMostCandidates) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = right_trimmed(text.substr(at, end - at));
    // CR LF counts as one line end and steps 2; a lone CR, as in packed echomail, or a lone LF
    // steps 1.
    at = end + (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    // The roster's magic begins with the record's, so this one test finds both kinds. A record
    // still open is closed first and returned cut short.
    if (starts_with(line, kRecordMagic)) {
      close();
      inside = true;
    } else if (!inside) {
      continue;
    } else if (line.empty() || line[0] == '\x01' || starts_with(line, "SEEN-BY:")) {
      continue;  // a tosser's or mail reader's own lines
    } else if (first_sig_seen && !starts_with(line, kSigPrefix)) {
      // Only the second sig line may follow the first, so the candidate ends here without it and
      // this line is dropped.
      close();
      continue;
    }
    if (too_long) continue;
    current += line + "\n";
    // Tested after the line is added, so the candidate ends up over the limit and parse_record or
    // parse_roster refuses it as too long. Later lines are skipped until a new first line or the
    // end of the text.
    if (current.size() > kMostRecordBytes) too_long = true;
    // The second sig line starts with "sig " but not with this longer prefix, which tells the two
    // apart.
    if (starts_with(line, kFirstSigPrefix)) {
      first_sig_seen = true;
    } else if (first_sig_seen) {
      close();
    }
  }
  close();
  return found;
}

bool is_roster_text(std::string_view candidate) {
  return starts_with(candidate, std::string(kRosterMagic) + " ");
}

// Has no key line, unlike a record: whoever checks a roster must bring the coordinator's key.
std::string roster_signed_part(const RosterRecord& r) {
  std::string text = std::string(kRosterMagic) + " " + std::to_string(kRecordVersion) + "\n";
  text += "league " + r.league + "\n";
  text += "seq " + std::to_string(r.seq) + "\n";
  text += "issued " + r.issued + "\n";
  for (const auto& [address, key] : r.members) text += "member " + address + " " + base64_of(key) + "\n";
  for (const std::string& address : r.bans) text += "ban " + address + "\n";
  // Two members and one ban give "end 3".
  return text + "end " + std::to_string(r.members.size() + r.bans.size());
}

std::string roster_text(RosterRecord r, const std::string& secret_key) {
  std::string body = roster_signed_part(r);
  std::string sig = base64_of(sign_text(body, secret_key));
  return body + "\n" + kFirstSigPrefix + sig.substr(0, kFirstSigPart) + "\n" + kSigPrefix +
         sig.substr(kFirstSigPart) + "\n";
}

namespace {

std::string read_roster_entries(LineReader& in, RosterRecord& r) {
  std::string v;
  size_t entries = 0;
  while (!in.at_end() && (starts_with(in.peek(), "member ") || starts_with(in.peek(), "ban "))) {
    if (++entries > kMostRosterLines) return "more than " + std::to_string(kMostRosterLines) + " roster lines";
    // On a member line this take fails without consuming it, so the take below still finds it.
    if (in.take("ban", v)) {
      if (!is_address(v)) return "a ban line is not an FTN address";
      r.bans.push_back(v);
      continue;
    }
    in.take("member", v);
    size_t blank = v.find(' ');
    std::string key;
    if (blank == std::string::npos || !is_address(v.substr(0, blank)) ||
        !from_base64(v.substr(blank + 1), crypto_sign_PUBLICKEYBYTES, key))
      return "a member line is not an FTN address and an Ed25519 key";
    r.members.emplace_back(v.substr(0, blank), key);
  }
  long count = 0;
  // Four digits, as kMostRosterLines is 1000.
  if (!in.take("end", v) || !read_number(v, 4, count)) return "the end line is missing or malformed";
  if (static_cast<size_t>(count) != entries) return "the end count does not match the member and ban lines";
  return {};
}

}  // namespace

ParsedRoster parse_roster(std::string_view text, const std::string& coordinator_key) {
  ParsedRoster p;
  if (text.size() > kMostRecordBytes) {
    p.reason = "longer than 32 KiB";
    return p;
  }
  std::vector<std::string> lines = split_lines(text);
  std::string head = std::string(kRosterMagic) + " ";
  long version = 0;
  if (lines.empty() || !starts_with(lines[0], head)) {
    p.reason = "it does not start with the TROVELL-LEAGUE-ROSTER line";
    return p;
  }
  if (!read_number(std::string_view(lines[0]).substr(head.size()), 9, version) || version != kRecordVersion) {
    p.reason = "unknown roster version " + lines[0].substr(head.size());
    return p;
  }
  if ((p.reason = check_lines(lines)).size()) return p;
  LineReader in({lines.begin() + 1, lines.end()});
  RosterRecord& r = p.roster;
  std::string v;
  long n = 0;
  if (!in.take("league", r.league) || !is_league_name(r.league)) p.reason = "the league line is missing or malformed";
  else if (!in.take("seq", v) || !is_counter(v, n)) p.reason = "the seq is not a number from 1 to 999999999";
  else if (!in.take("issued", r.issued) || !is_timestamp(r.issued)) p.reason = "the issued line is malformed";
  // The chain above stops at its first fault, and n holds the seq only when all of it passed.
  if (!p.reason.empty()) return p;
  r.seq = n;
  if ((p.reason = read_roster_entries(in, r)).size()) return p;
  if (!read_signature(in, r.signature) || !in.at_end()) {
    p.reason = "the sig lines are missing or malformed";
    return p;
  }
  // The key comes from the caller and not from the text, so a roster signed with any other key is
  // refused.
  if (!signature_holds(roster_signed_part(r), r.signature, coordinator_key)) {
    p.reason = "the signature is not the coordinator's";
    return p;
  }
  p.ok = true;
  return p;
}

// For "21:3/110.2" the colon is at 2, the slash at 4 and the dot at 8, giving zone 21, net 3, node
// 110 and point 2.
bool is_address(std::string_view text) {
  size_t colon = text.find(':'), slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return false;
  size_t dot = text.find('.', slash);
  std::string_view point = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  std::string_view node = text.substr(slash + 1, (dot == std::string_view::npos ? text.size() : dot) - slash - 1);
  long zone = 0, net = 0, n = 0, p = 0;
  // Five digits reach 99999, hence the separate limits. Net and node may be 0, the zone may not. A
  // dot with nothing after it fails, as read_number refuses empty text.
  return read_number(text.substr(0, colon), 5, zone) && zone >= 1 && zone <= 32767 &&
         read_number(text.substr(colon + 1, slash - colon - 1), 5, net) && net <= 32767 &&
         read_number(node, 5, n) && n <= 32767 &&
         (dot == std::string_view::npos || (read_number(point, 5, p) && p <= 32767));
}

bool is_league_name(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool alnum = is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // The marks may not come first: "A-1" passes, "-A" does not.
    if (!alnum && (i == 0 || (c != '_' && c != '-' && c != '.'))) return false;
  }
  return true;
}

bool is_date(std::string_view text) {
  int year = 0, month = 0, day = 0;
  // The order counts: the size comes before any indexing, and the month's range before
  // days_in_month uses it. 2027-02-29 fails at the last test.
  return text.size() == 10 && fixed_digits(text, 0, 4, year) && text[4] == '-' && fixed_digits(text, 5, 2, month) &&
         text[7] == '-' && fixed_digits(text, 8, 2, day) && year >= 1980 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

bool is_timestamp(std::string_view text) {
  int hour = 0, minute = 0, second = 0;
  // A leap second written as 60 is refused.
  return text.size() == 20 && is_date(text.substr(0, 10)) && text[10] == 'T' && fixed_digits(text, 11, 2, hour) &&
         text[13] == ':' && fixed_digits(text, 14, 2, minute) && text[16] == ':' &&
         fixed_digits(text, 17, 2, second) && text[19] == 'Z' && hour < 24 && minute < 60 && second < 60;
}

}  // namespace league
