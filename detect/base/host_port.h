// "host:port" texts, the form in which servers are listed and typed: "stun.example.net:3478",
// "192.0.2.1:3478" or "[2001:db8::1]:3478".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "detect/base/result.h"

namespace zelvo {

struct HostPort {
  std::string host;  // without the brackets of an IPv6 literal
  std::uint16_t port = 0;
};

Result<HostPort> splitHostPort(std::string_view text);

}  // namespace zelvo
