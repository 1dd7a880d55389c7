// What this host's own addresses and its resolver say about its two families, before any STUN
// server is asked: IPv6 beyond link-local, a 464XLAT CLAT address, a NAT64 found through DNS64.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/base/result.h"
#include "detect/ipv6/nat64_prefix.h"
#include "detect/net/local_addresses.h"
#include "detect/net/name_resolution.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

// 192.0.0.0/29, the IPv4 service continuity prefix a CLAT numbers the host from (RFC 7335).
bool isClatAddress(const IpAddress& address);

// A native IPv4 address: not loopback, 0.0.0.0 nor a CLAT's.
bool isRoutableIpv4(const IpAddress& address);

// Looks up the IPv6 addresses of one name; resolveIpv6Addresses, or a test's table.
using Ipv6Lookup = std::function<Result<std::vector<IpAddress>>(const std::string& host)>;

struct Nat64Finding {
  std::optional<Nat64Prefix> prefix;
  bool answered = false;          // the resolver answered (also "no such AAAA") by the deadline
  std::optional<Message> reason;  // why no prefix: not asked, timed out, the resolver's error
};

// Asks for the AAAA records of ipv4only.arpa on a thread of its own, waiting no later than
// `deadline`: a resolver that never answers costs nothing past it.
Nat64Finding discoverNat64(Deadline deadline, const Ipv6Lookup& lookup = resolveIpv6Addresses);

// The finding for the answer (or failure) of that lookup: no prefix when nothing was synthesized.
Nat64Finding nat64FindingFrom(const Result<std::vector<IpAddress>>& answer);

struct HostFamilies {
  bool ipv6 = false;  // a routable IPv6 address
  bool ipv4 = false;  // a route to the IPv4 internet from a native IPv4 address
  // NAT64 matters only to a host that reaches IPv4 through it: IPv6-only, or with a CLAT.
  bool needsNat64() const { return ipv6 && !ipv4; }
  bool clatAddress = false;  // an IPv4 address in 192.0.0.0/29
};
// `ipv4Source` is where datagrams to the IPv4 internet would leave from (sourceTowardIpv4Internet):
// an IPv4 address alone, a container bridge's say, does not make IPv4 native, or an IPv6-only
// host with Docker on it would never look for its NAT64.
HostFamilies hostFamiliesOf(const std::vector<IpAddress>& addresses,
                            const Result<IpAddress>& ipv4Source);

// 464XLAT: a CLAT address with a NAT64 prefix; false without one of them, none when the NAT64
// lookup did not answer and a CLAT address is there.
std::optional<bool> clatFrom(const HostFamilies& host, const Nat64Finding& nat64);

}  // namespace zelvo
