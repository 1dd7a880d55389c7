#include "detect/base/host_port.h"

#include <algorithm>

#include "detect/base/decimal.h"

namespace zelvo {

namespace {

Error invalid(std::string_view text, const char* why) {
  return Error("address " + std::string(text) + ": " + why);
}

}  // namespace

Result<HostPort> splitHostPort(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos)
    return invalid(text, "missing port in address");

  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);

  if (!host.empty() && host.front() == '[') {
    if (host.size() < 2 || host.back() != ']')
      return invalid(text, "missing ']' in address");
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return invalid(text, "too many colons in address");
  }
  if (host.find_first_of("[]") != std::string_view::npos) {
    return invalid(text, "unexpected bracket in address");
  }
  // An endpoint carries no scope, so a zone would be dropped on the way to the socket and a
  // link-local datagram leave by whichever interface the system picks (Winsock does just that).
  if (host.find('%') != std::string_view::npos) {
    return invalid(text, "zone IDs ('%') are not supported; use a global address or a host name");
  }

  if (port.empty() ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return invalid(text, "invalid port");
  }
  const auto number = decimalNumber(port, 65535);
  if (!number)
    return Error("port " + std::string(port) + " is out of range (1 to 65535)");

  return HostPort{std::string(host), static_cast<std::uint16_t>(*number)};
}

}  // namespace zelvo
