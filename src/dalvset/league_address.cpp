#include "dalvset/league_address.h"

#include <cctype>

namespace league {
namespace {

// Reads a number of up to five digits at text[at], moving at past it.
std::optional<int> number_at(const std::string& text, size_t& at) {
  size_t start = at;
  long value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 6) {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == start || at - start > 5 || value > 65535) return std::nullopt;
  return static_cast<int>(value);
}

bool take(const std::string& text, size_t& at, char c) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return false;
}

}  // namespace

std::string FtnAddress::text() const {
  std::string t = std::to_string(zone) + ":" + net_node();
  if (point != 0) t += "." + std::to_string(point);
  return t;
}

std::string FtnAddress::net_node() const { return std::to_string(net) + "/" + std::to_string(node); }

std::optional<FtnAddress> parse_ftn_address(const std::string& text) {
  FtnAddress a;
  size_t at = 0;
  auto zone = number_at(text, at);
  if (!zone || !take(text, at, ':')) return std::nullopt;
  auto net = number_at(text, at);
  if (!net || !take(text, at, '/')) return std::nullopt;
  auto node = number_at(text, at);
  if (!node) return std::nullopt;
  a.zone = *zone, a.net = *net, a.node = *node;
  if (take(text, at, '.')) {
    auto point = number_at(text, at);
    if (!point) return std::nullopt;
    a.point = *point;
  }
  if (take(text, at, '@')) {
    a.domain = text.substr(at);
    if (a.domain.empty() || a.domain.size() > 8) return std::nullopt;
    for (char c : a.domain)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return std::nullopt;
    at = text.size();
  }
  if (at != text.size() || a.zone == 0 || a.net == 0) return std::nullopt;
  return a;
}

}  // namespace league
