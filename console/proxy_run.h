// Which SOCKS5 proxy a run goes through (--proxy, else ALL_PROXY or all_proxy), and setting it
// up before the mode starts: the proxy is asked for a relay once, so that a proxy that relays no
// UDP, refuses the login or is not there ends the run with one line before anything is measured.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/arguments.h"
#include "detect/base/message.h"
#include "detect/base/proxy_url.h"
#include "detect/net/socks5_association.h"

namespace zelvo {

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

struct ProxyChoice {
  std::optional<ProxyUrl> url;
  std::string from;               // "--proxy", "ALL_PROXY" or "all_proxy"
  std::optional<Message> notice;  // a proxy taken from, or a value ignored in, the environment
};

// --proxy wins, --proxy none keeps the environment out; otherwise the first of ALL_PROXY and
// all_proxy that is set and not empty. A value there that is not a SOCKS5 URL (an HTTP proxy, for
// the programs that read it too) is ignored with a notice, not refused: it was not meant for us.
ProxyChoice chooseProxy(const Arguments& args, const EnvironmentLookup& environment);
std::optional<std::string> environmentVariable(const char* name);

// The proxy's first relay, its control connection open for the run; the sockets the mode binds
// then hold relays of their own.
struct ProxyStart {
  std::unique_ptr<Socks5Association> association;
  std::optional<ProxyNote> note;
  std::optional<Message> failure;  // when there is no association
};
ProxyStart startProxy(const ProxyUrl& url, std::chrono::nanoseconds window);

// A mode's JSON object with the member "proxy" added: {"url", "relay"}, or null.
std::string withProxyMember(const std::string& object, const std::optional<ProxyNote>& proxy);

}  // namespace zelvo
