#include "dalvset/league_packet.h"

#include <cstdio>
#include <stdexcept>

#include "dalvset/league_bso.h"
#include "dalvset/league_send.h"
#include "hw/host/spool.h"

namespace league {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// FTS-0001 string fields' sizes, the closing NUL included.
constexpr size_t kNameField = 36;
constexpr size_t kSubjectField = 72;
// Product code FEh: a program without a code of its own from the FTSC.
constexpr unsigned char kProductCode = 0xFE;
constexpr int kLongestOriginLine = 79;

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// A NUL-terminated field of at most size bytes, NUL included.
void put_field(std::string& out, const std::string& text, size_t size) {
  out += text.substr(0, size - 1);
  out += '\0';
}

// A point's packet carries net FFFFh and its boss's net in AuxNet (FSC-0048).
unsigned header_net(const FtnAddress& a) { return a.point != 0 ? 0xFFFF : static_cast<unsigned>(a.net); }

std::string packet_header(const EchoLetter& l) {
  hw::SpoolUtc t = hw::spool_utc(l.unix_time);
  std::string h;
  put16(h, static_cast<unsigned>(l.from.node));
  put16(h, static_cast<unsigned>(l.to.node));
  put16(h, static_cast<unsigned>(t.year));
  put16(h, static_cast<unsigned>(t.month - 1));  // 0 to 11
  put16(h, static_cast<unsigned>(t.day));
  put16(h, static_cast<unsigned>(t.hour));
  put16(h, static_cast<unsigned>(t.minute));
  put16(h, static_cast<unsigned>(t.second));
  put16(h, 0);  // baud
  put16(h, 2);  // packet type
  put16(h, header_net(l.from));
  put16(h, static_cast<unsigned>(l.to.net));
  h += static_cast<char>(kProductCode);
  h += static_cast<char>(1);  // revision, major
  std::string password = l.password.substr(0, 8);
  password.resize(8, '\0');
  h += password;
  put16(h, static_cast<unsigned>(l.from.zone));  // FTS-0001's zone fields
  put16(h, static_cast<unsigned>(l.to.zone));
  put16(h, l.from.point != 0 ? static_cast<unsigned>(l.from.net) : 0);  // AuxNet
  put16(h, 0x0100);                              // CapValid: CapWord byte-swapped
  h += static_cast<char>(0);                     // product code, high byte
  h += static_cast<char>(0);                     // revision, minor
  put16(h, 0x0001);                              // CapWord: type 2+
  put16(h, static_cast<unsigned>(l.from.zone));
  put16(h, static_cast<unsigned>(l.to.zone));
  put16(h, static_cast<unsigned>(l.from.point));
  put16(h, static_cast<unsigned>(l.to.point));
  h += std::string(4, '\0');  // product data
  return h;
}

// FTS-0001's DateTime: "01 Jan 27  18:40:00", 19 characters and a NUL.
std::string message_date(int64_t unix_time) {
  hw::SpoolUtc t = hw::spool_utc(unix_time);
  char text[32];
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", t.day, kMonths[(t.month - 1) % 12],
                t.year % 100, t.hour, t.minute, t.second);
  return text;
}

// SEEN-BY's net/node list, net left out where it repeats (FTS-0004).
std::string seen_by(const FtnAddress& a, const FtnAddress& b) {
  const FtnAddress* first = &a;
  const FtnAddress* second = &b;
  if (b.net < a.net || (b.net == a.net && b.node < a.node)) std::swap(first, second);
  std::string t = "SEEN-BY: " + first->net_node();
  if (second->net == first->net && second->node == first->node) return t;
  if (second->net == first->net) return t + " " + std::to_string(second->node);
  return t + " " + second->net_node();
}

std::string msgid_serial(int64_t unix_time) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<uint64_t>(unix_time) & 0xFFFFFFFFu));
  return text;
}

std::string origin_line(const std::string& title, const FtnAddress& board) {
  std::string tail = " (" + board.text() + ")";
  std::string head = " * Origin: ";
  std::string name = printable(title);
  size_t room = kLongestOriginLine - head.size() - tail.size();
  if (name.size() > room) name.resize(room);
  return head + name + tail;
}

// A packet's name no file in dir has yet: its serial in eight hex digits,
// counted on from the second of sending.
std::string free_packet_name(const std::string& dir, int64_t unix_time) {
  std::string ignored;
  for (int64_t serial = unix_time;; ++serial) {
    std::string name = msgid_serial(serial) + ".pkt";
    if (hw::spool_read(dir + name, 0, ignored) == hw::SpoolRead::kMissing) return name;
  }
}

}  // namespace

std::string echomail_text(const EchoLetter& l) {
  std::string t = "AREA:" + l.area + "\r";
  // The MSGID's serial is the second of sending: two exports of one board in
  // the same second carry the same record, which a tosser may drop as a dupe
  // at no cost; the weekly resend always gets a serial of its own.
  t += "\x01MSGID: " + l.from.text() + " " + msgid_serial(l.unix_time) + "\r";
  t += "\x01PID: dalvset " TROVELL_VERSION "\r";
  t += "\x01TZUTC: 0000\r";
  for (char c : l.body) t += c == '\n' ? '\r' : c;
  if (!l.body.empty() && l.body.back() != '\n') t += '\r';
  t += "--- dalvset " TROVELL_VERSION "\r";
  t += origin_line(l.title, l.from) + "\r";
  t += seen_by(l.from, l.to) + "\r";
  t += "\x01PATH: " + l.from.net_node() + "\r";
  return t;
}

std::string packet_bytes(const EchoLetter& l) {
  std::string p = packet_header(l);
  put16(p, 2);  // packed message type
  put16(p, static_cast<unsigned>(l.from.node));
  put16(p, static_cast<unsigned>(l.to.node));
  put16(p, static_cast<unsigned>(l.from.net));
  put16(p, static_cast<unsigned>(l.to.net));
  put16(p, 0);  // attribute
  put16(p, 0);  // cost
  p += message_date(l.unix_time);
  p += '\0';
  put_field(p, "All", kNameField);
  put_field(p, "Trovell League", kNameField);
  put_field(p, l.subject, kSubjectField);
  p += echomail_text(l);
  p += '\0';
  put16(p, 0);  // no more messages
  return p;
}

void send_by_echomail(const Config& config, const std::string& record_text, double patience) {
  Route route = route_of(config);
  EchoLetter letter;
  letter.from = route.board;
  letter.to = route.uplink;
  letter.password = config.password;
  letter.area = config.area;
  letter.title = config.title.empty() ? config.name : config.title;
  letter.subject = "TROVELL-LEAGUE " + config.name + " " + route.board.text();
  letter.body = record_text;
  letter.unix_time = hw::spool_unix_time();
  std::string packet = packet_bytes(letter);
  if (!config.filebox.empty()) {
    // A directory the packet is simply put into: the uplink's filebox of the
    // mailer, or the local inbound of a tosser on the same system.
    if (!hw::spool_is_directory(config.filebox))
      throw std::runtime_error("the filebox " + config.filebox + " is no directory (trovell league filebox=)");
    std::string box = config.filebox.back() == '/' ? config.filebox : config.filebox + "/";
    hw::spool_write(box, free_packet_name(box, letter.unix_time), packet);
    return;
  }
  queue_for_node(route.outbound, route.uplink, patience, [&](const BsoNode&) {
    // A packet of its own, named after its serial like the MSGID, listed in
    // the flow file: another tosser's packet waiting for the same node is
    // left as it is.
    std::string name = free_packet_name(route.outbound, letter.unix_time);
    hw::spool_write(route.outbound, name, packet);
    return std::vector<std::string>{route.outbound + name};
  });
}

}  // namespace league
