#include "hw/line/telnet_filter.h"

#include <libtelnet.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace hw {
namespace {

// The options the door takes part in; libtelnet answers every other offer
// with DONT or WONT, once, as RFC 1143 asks: compression (COMPRESS,
// COMPRESS2), the terminal's type and size and the rest among them.
constexpr telnet_telopt_t kOptions[] = {
    // The door echoes what the caller types itself (masks, fields), so the
    // caller's terminal must not echo too.
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    // No go-aheads either way: one key at a time.
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// Every subnegotiation is taken out of the caller's bytes before libtelnet
// sees them. The door takes part in no option that has one, and libtelnet
// acts on some whatever was negotiated: IAC SB COMPRESS2 IAC SE from the
// caller would have it inflate all that follows, so that a few kilobytes
// become megabytes of keys. Everything else passes unchanged, in order.
class SubnegotiationStripper {
 public:
  void strip(const uint8_t* in, size_t n, std::string& out) {
    for (size_t i = 0; i < n; ++i) step(in[i], out);
  }

 private:
  static constexpr uint8_t kIac = 255, kSb = 250, kSe = 240;
  enum class State { Data, Iac, Option, Inside, InsideIac };

  void step(uint8_t b, std::string& out) {
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;  // held until the next byte says what it starts
        } else {
          out.push_back(static_cast<char>(b));
        }
        return;
      case State::Iac:
        if (b == kSb) {
          state_ = State::Option;
        } else {
          out.push_back(static_cast<char>(kIac));
          out.push_back(static_cast<char>(b));
          state_ = State::Data;
        }
        return;
      case State::Option: state_ = State::Inside; return;
      case State::Inside:
        if (b == kIac) state_ = State::InsideIac;
        return;
      // IAC SE ends it; IAC IAC is a data byte inside it, and anything else
      // after IAC a broken sequence the caller's: all of it is dropped.
      case State::InsideIac: state_ = b == kSe ? State::Data : State::Inside; return;
    }
  }

  State state_ = State::Data;
};

class TelnetFilter : public LineFilter {
 public:
  explicit TelnetFilter(std::unique_ptr<Line> inner)
      : LineFilter(std::move(inner)), telnet_(telnet_init(kOptions, on_event, 0, this)) {
    if (!telnet_) failed_ = true;
  }
  ~TelnetFilter() override {
    if (telnet_) telnet_free(telnet_);
  }
  TelnetFilter(const TelnetFilter&) = delete;
  TelnetFilter& operator=(const TelnetFilter&) = delete;

  bool start() {
    if (failed_) return false;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    return send_encoded();
  }

  bool send(std::string_view bytes) override {
    if (failed_) return false;
    telnet_send(telnet_, bytes.data(), bytes.size());
    return send_encoded();
  }

  // Reads no more than max raw bytes at a time; decoding only ever shrinks
  // them, so what is decoded always fits the room the caller offered and
  // nothing waits here while the door blocks on the descriptor.
  long receive(uint8_t* buf, size_t max) override {
    if (max == 0) return 0;
    if (!keys_.empty()) return hand_out(keys_, buf, max);
    if (failed_) return -1;
    uint8_t raw[2048];  // what the line has, up to the room offered, in one read
    for (;;) {
      long n = inner_->receive(raw, std::min(max, sizeof raw));
      if (n <= 0) return n;
      stripped_.clear();
      stripper_.strip(raw, static_cast<size_t>(n), stripped_);
      if (!stripped_.empty()) telnet_recv(telnet_, stripped_.data(), stripped_.size());
      // The answers to the caller's negotiations.
      if (!send_encoded()) return -1;
      if (failed_) return -1;
      // Only negotiation came: the caller may have typed behind it.
      if (!keys_.empty()) return hand_out(keys_, buf, max);
    }
  }

  bool carrier() override { return !failed_ && inner_->carrier(); }
  bool carrier_after_wait(bool hung_up) override { return !failed_ && inner_->carrier_after_wait(hung_up); }

 private:
  static void on_event(telnet_t*, telnet_event_t* ev, void* user_data) {
    auto* self = static_cast<TelnetFilter*>(user_data);
    switch (ev->type) {
      case TELNET_EV_DATA: self->keys_from(ev->data.buffer, ev->data.size); break;
      case TELNET_EV_SEND: self->pass_on(ev->data.buffer, ev->data.size); break;
      // A stream libtelnet cannot go on with (it has run out of memory).
      case TELNET_EV_ERROR: self->failed_ = true; break;
      // Commands, negotiations, subnegotiations and warnings about a broken
      // sequence are the protocol's business, never keys.
      default: break;
    }
  }

  // NVT line ends: the caller's Enter is CR followed by NUL or LF, and the
  // second byte may come in the next read.
  void keys_from(const char* data, size_t size) {
    // Most of what a caller sends holds no CR: it is taken as it stands.
    if (!after_cr_ && std::memchr(data, '\r', size) == nullptr) {
      keys_.append(data, size);
      return;
    }
    for (size_t i = 0; i < size; ++i) {
      char b = data[i];
      if (after_cr_ && (b == '\0' || b == '\n')) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = b == '\r';
      keys_.push_back(b);
    }
  }

  // What libtelnet encodes is collected and sent once it has returned, so
  // that nothing a send leads to (a lost carrier's exit, which unwinds)
  // crosses libtelnet's own frames.
  void pass_on(const char* data, size_t size) { encoded_.append(data, size); }

  bool send_encoded() {
    if (encoded_.empty()) return !failed_;
    std::string bytes;
    bytes.swap(encoded_);
    if (!failed_ && !inner_->send(bytes)) failed_ = true;
    return !failed_;
  }

  SubnegotiationStripper stripper_;
  std::string stripped_;
  telnet_t* telnet_;
  std::string keys_;
  std::string encoded_;  // for the caller, not sent yet
  bool after_cr_ = false;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Line> telnet_filter(std::unique_ptr<Line> inner) {
  auto line = std::make_unique<TelnetFilter>(std::move(inner));
  line->start();  // a caller gone already shows as no carrier
  return line;
}

}  // namespace hw
