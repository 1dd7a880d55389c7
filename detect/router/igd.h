// The UPnP Internet Gateway Device as text: the WAN connection service in a device description,
// and the SOAP calls to it (WANIPConnection:1/:2 and WANPPPConnection:1 share the actions used
// here). Pure: the client in upnp_client.cpp moves the bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detect/base/result.h"
#include "detect/router/http_message.h"

namespace zelvo {

struct WanConnectionService {
  std::string serviceType;  // "urn:schemas-upnp-org:service:WANIPConnection:1", ...
  HttpUrl control;          // absolute, resolved against URLBase or the description's own URL
};

// The WAN connection services, WANIPConnection:2 first, then :1, then WANPPPConnection:1, each
// type in the description's order; at most kMaxWanServices. Which of them is up only the device
// can say (a DSL router lists an unused WANIPConnection beside its live WANPPPConnection). A
// control URL on another host than the description's is refused: a device on the LAN must not
// send the run elsewhere.
constexpr std::size_t kMaxWanServices = 4;
Result<std::vector<WanConnectionService>> findWanConnectionServices(std::string_view description,
                                                                    const HttpUrl& descriptionUrl);

using SoapArguments = std::vector<std::pair<std::string, std::string>>;

// The envelope of one action call; argument values are escaped.
std::string soapRequestBody(std::string_view serviceType, std::string_view action,
                            const SoapArguments& arguments);

// The value of "SOAPAction:" for that call.
std::string soapActionField(std::string_view serviceType, std::string_view action);

struct SoapResult {
  bool fault = false;
  int errorCode = 0;        // the UPnPError's errorCode of a fault
  std::string description;  // its errorDescription
  SoapArguments values;     // the out arguments of a successful call, in order
};

// The answer to `action`: the out arguments of <actionResponse>, or a fault's UPnP error.
Result<SoapResult> parseSoapResponse(std::string_view body, std::string_view action);

// The value of one out argument, if present.
std::optional<std::string_view> soapValue(const SoapResult& result, std::string_view name);

}  // namespace zelvo
