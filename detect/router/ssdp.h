// SSDP discovery of UPnP Internet Gateway Devices (UPnP Device Architecture 1.1 section 1.3):
// an M-SEARCH datagram to the multicast group, and the unicast HTTP-over-UDP answers to it.
#pragma once

#include <string>
#include <string_view>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

constexpr std::string_view kIgdV1 = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
constexpr std::string_view kIgdV2 = "urn:schemas-upnp-org:device:InternetGatewayDevice:2";

// Devices answer within MX seconds, at a random moment; 1 keeps the wait short.
std::string ssdpSearchRequest(std::string_view searchTarget, const Endpoint& destination,
                              int mxSeconds = 1);

struct SsdpResponse {
  std::string location;  // the device description's URL, as announced
  std::string searchTarget;
  std::string server;
  std::string usn;
};

// One answer datagram. Only "200" answers with a LOCATION are taken.
Result<SsdpResponse> parseSsdpResponse(std::string_view datagram);

}  // namespace zelvo
