// A SOCKS5 proxy as a user names it, "socks5://[USER:PASS@]HOST:PORT" (socks5h: the same, the
// proxy's own resolver preferred), from --proxy or ALL_PROXY. The password is kept for the login
// alone: every text made from one leaves it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

struct ProxyUrl {
  bool proxyResolves = false;  // socks5h://
  std::string host;            // without the brackets of an IPv6 literal
  std::uint16_t port = 0;
  std::optional<std::string> user;
  std::string password;  // empty without a login; never printed

  // "socks5://user@host:port", with no password whatever was given.
  std::string shown() const;
  // "host:port" ("[v6]:port").
  std::string hostPort() const;
};

enum class ProxyUrlProblem { NotSocks, Form };

struct ProxyUrlReading {
  std::optional<ProxyUrl> url;
  std::optional<ProxyUrlProblem> problem;  // when there is no url
};

ProxyUrlReading parseProxyUrl(std::string_view text);

// The text as typed with anything that may be a password replaced, for a complaint about a value
// that could not be read: what follows the first ':' of the part before the last '@'.
std::string redactedProxyText(std::string_view text);

}  // namespace zelvo
