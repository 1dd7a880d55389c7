// The servers' names through a socks5h:// proxy, which is to resolve them: this computer's
// resolver is never asked. Each name is sent a Binding Request through a relay of its own, the
// name itself in the relay's header for the proxy to look up; the address the answer came from,
// as the relay's header names it, is the server's from then on. The tests need addresses (the
// servers' other addresses come as addresses anyway), and the one the server answered from is
// the one the proxy reached.
#pragma once

#include <chrono>
#include <string>

#include "detect/net/name_resolution.h"

namespace zelvo {

enum class ProxyLookupFamily { Any, Ipv6Only };

// A NameLookup for ServerListOptions::lookup (Ipv6Only: for the IPv6 part's lookupV6). Its
// sockets bind at `localAddress`, an address literal, and get their relays as every socket of the
// run does; without a relay it answers nothing, rather than fall back to the local resolver. Each
// lookup waits `window` at most, its copies leaving as a STUN transaction's do.
NameLookup lookupThroughProxy(std::string localAddress, std::chrono::nanoseconds window,
                              ProxyLookupFamily family = ProxyLookupFamily::Any);

}  // namespace zelvo
