#include "detect/servers/server_lists.h"

namespace zelvo {

const std::vector<std::string> stunServers = {
    "stun.voipgate.com:3478", "stun.sip.us:3478",       "stun.mixvoip.com:3478",
    "stun.axialys.net:3478",  "stun.m-online.net:3478",
};

const std::vector<std::string> stunServersV6 = {
    "stun.l.google.com:19302",
    "stun.stunprotocol.org:3478",
    "stun1.l.google.com:19302",
};

std::vector<std::string> ipv6ServersBeside(const std::vector<std::string>& servers) {
  if (servers == stunServers)
    return stunServersV6;
  return {};
}

}  // namespace zelvo
