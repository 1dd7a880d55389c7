#include "detect/router/router_json.h"

#include <cstdio>

namespace zelvo {

namespace {

std::string boolean(bool b) {
  return b ? "true" : "false";
}

std::string optionalBool(const std::optional<bool>& b) {
  return b ? boolean(*b) : "null";
}

std::string optionalInt(const std::optional<int>& i) {
  return i ? std::to_string(*i) : "null";
}

std::string optionalAddress(const std::optional<IpAddress>& a) {
  return a ? jsonString(a->text()) : "null";
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string routerJson(const RouterFindings& f) {
  return "{\"gateway\": " + optionalAddress(f.gateway) +
         ", \"upnp\": {\"found\": " + boolean(f.upnp.found) +
         ", \"external\": " + optionalAddress(f.upnp.external) +
         ", \"connected\": " + optionalBool(f.upnp.connected) +
         "}, \"nat_pmp\": {\"found\": " + boolean(f.natPmp.found) +
         ", \"result\": " + optionalInt(f.natPmp.result) +
         ", \"external\": " + optionalAddress(f.natPmp.external) +
         "}, \"pcp\": {\"found\": " + boolean(f.pcp.found) +
         ", \"result\": " + optionalInt(f.pcp.result) + "}}";
}

std::string routerJsonMembers(const RouterFindings& f, const NatLayerVerdict& v) {
  return "\"router\": " + routerJson(f) + ", \"double_nat\": " + optionalBool(v.doubleNat) +
         ", \"cgnat\": " + optionalBool(v.cgnat);
}

}  // namespace zelvo
