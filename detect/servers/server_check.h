// --check-servers: what each listed server can do for the tests, seen from here. Each server is
// asked on a socket of its own, all at once: a binding request, then, once it names its other
// address, a change-IP and a change-port request.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/mode_failure.h"
#include "detect/base/run_outcome.h"
#include "detect/net/local_addresses.h"
#include "detect/net/name_resolution.h"
#include "detect/net/reachability.h"
#include "detect/servers/discovery.h"

namespace zelvo {

struct ServerCheckOptions : ServerListOptions {
  // Asked over IPv6 only, after `servers`' own IPv6 addresses: the console gives stunServersV6
  // when the user named no server.
  std::vector<std::string> ipv6Servers;
  // This host's addresses (whether it has IPv6 at all) and the servers' IPv6 addresses: the
  // platform's by default, a table in tests.
  std::function<Result<std::vector<IpAddress>>()> localAddresses = zelvo::localAddresses;
  NameLookup lookupV6 = resolveUdpEndpointsV6;
};

struct ServerCheck {
  std::string name;
  std::optional<Endpoint> endpoint;  // none: the name did not resolve
  bool reachable = false;
  std::optional<std::chrono::milliseconds> roundTrip;
  std::optional<Endpoint> alternate;
  // Answered from exactly the other IP (port), which differs from the server's own: true. From
  // elsewhere, with a rewritten origin, with an error, or a change its other address cannot
  // show: false. No answer: none, which a filtering NAT can cause as well as the server.
  std::optional<bool> changeIp;
  std::optional<bool> changePort;
  std::vector<Message> notes;  // why a value is missing or false
  // Whether it sends its answer to another of our sockets when asked (what --lifetime needs):
  // true, false (it answered the asker, refused, or answered from elsewhere), none (silence).
  std::optional<bool> responsePort = std::nullopt;
  std::optional<bool> responseAddress = std::nullopt;
};

struct ServerChecks {
  std::optional<ModeFailure> failure;  // the local address or a socket could not be had
  std::vector<ServerCheck> servers;
  std::optional<NoServerReason> noServer;  // why none was reachable, when none was
};

ServerChecks checkServers(const ServerCheckOptions& options);

}  // namespace zelvo
