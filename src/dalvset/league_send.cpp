/*
 * Reads both addresses and the outbound path from the settings, throwing at the first unusable
 * one, and strips text to printable ASCII.
 */
#include "dalvset/league_send.h"

#include <stdexcept>

#include "hw/host/process.h"

namespace league {
namespace {

FtnAddress address_setting(const std::string& value, const char* key) {
  if (value.empty()) throw std::runtime_error(std::string("trovell league ") + key + "= is not set");
  auto a = parse_ftn_address(value);
  if (!a) throw std::runtime_error(std::string("trovell league ") + key + "=" + value + " is no FidoNet address");
  return *a;
}

}  // namespace

Route route_of(const Config& config) {
  Route route;
  route.board = address_setting(config.address, "address");
  route.uplink = address_setting(config.uplink, "uplink");
  if (config.area.empty()) throw std::runtime_error("trovell league area= is not set");
  if (config.filebox.empty()) {
    if (config.outbound.empty()) throw std::runtime_error("trovell league outbound= is not set (nor filebox=)");
    // The flow file names what to send by full path, as the mailer reads it
    // from its own working directory.
    route.outbound = config.outbound;
    // Under /bbs, "out" becomes "/bbs/out" and then "/bbs/out/". Indexing [0] relies on the empty
    // test above.
    if (route.outbound[0] != '/') route.outbound = hw::current_directory() + "/" + route.outbound;
    if (route.outbound.back() != '/') route.outbound += '/';
  }
  return route;
}

std::string printable(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= 0x20 && c < 0x7f) out += c;
  return out;
}

}  // namespace league
