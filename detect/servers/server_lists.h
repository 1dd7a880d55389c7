// The public STUN servers every mode asks unless the user names others.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

// Tried in order, "host:port". Each of them answers a CHANGE-REQUEST from its other address and
// port, without which Tests 2 and 3 cannot tell anything apart.
extern const std::vector<std::string> stunServers;

// Public STUN servers that publish IPv6 addresses (taken from public monitors' lists), of two
// operators. They answer binding requests only, which is all the IPv6 diagnosis asks of them but
// filtering.
extern const std::vector<std::string> stunServersV6;

// The servers asked over IPv6 only, beside `servers`' own IPv6 addresses. The built-in list is
// chosen for IPv4 change requests, so with it come servers that publish IPv6 addresses; servers
// the user named are asked in whichever family they have, and no others.
std::vector<std::string> ipv6ServersBeside(const std::vector<std::string>& servers);

}  // namespace zelvo
