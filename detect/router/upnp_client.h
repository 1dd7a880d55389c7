// The UPnP part: SSDP search for an Internet Gateway Device, its description over HTTP, and SOAP
// calls to its WAN connection service. Every step runs against one absolute deadline; a device
// that stays silent, trickles bytes or sends too many cannot stretch or break the run.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/base/stop_signal.h"
#include "detect/net/udp_socket.h"
#include "detect/router/http_message.h"

namespace zelvo {

struct UpnpOptions {
  // Where the search goes: the SSDP multicast group, or a test's fake on loopback.
  Endpoint ssdpDestination{IpAddress::v4({239, 255, 255, 250}), 1900};
  // How long answers to the search are collected, unless the gateway answers first.
  std::chrono::milliseconds searchWindow{1000};
  // Proves that mapping works: AddPortMapping of a high UDP port for 60 s, then DeletePortMapping.
  bool tryMapping = false;
  HttpLimits limits;
};

struct UpnpFinding {
  bool found = false;  // an IGD answered and its WAN connection service was found
  std::optional<IpAddress> external;
  bool externalEmpty = false;       // GetExternalIPAddress answered with an empty address
  std::optional<bool> connected;    // GetStatusInfo's NewConnectionStatus == "Connected"
  std::string connectionStatus;     // as the device said it
  std::string location;             // the description's URL
  std::optional<IpAddress> device;  // the host that served it (and answered the search)
  std::string serviceType;
  std::string server;                    // the SSDP SERVER field
  std::optional<bool> mappingWorks;      // only with tryMapping
  std::optional<Message> mappingDetail;  // what the mapping test did, once it ran
  std::optional<MessageArg> detail;      // what went wrong, when something did
  bool searchCut = false;  // the stop signal ended the search before its end, with no answer
};

// `gateway`, when known, is preferred among several answering devices. The search ends by
// `searchEnds`; a device that answered it may take until `deadline` for its description and SOAP
// calls, since a router's web server is often slow where its SSDP answer was not.
// `stop`, when given and raised, ends the search early; a device that answered is still asked.
UpnpFinding queryUpnp(const UpnpOptions& options, const std::optional<IpAddress>& gateway,
                      Deadline searchEnds, Deadline deadline, const StopSignal* stop = nullptr);
inline UpnpFinding queryUpnp(const UpnpOptions& options, const std::optional<IpAddress>& gateway,
                             Deadline deadline) {
  return queryUpnp(options, gateway, deadline, deadline);
}

}  // namespace zelvo
