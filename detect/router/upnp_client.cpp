#include "detect/router/upnp_client.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "detect/base/secure_random.h"
#include "detect/net/tcp_stream.h"
#include "detect/router/igd.h"
#include "detect/router/ssdp.h"

namespace zelvo {

namespace {

struct Candidate {
  HttpUrl location;
  std::string locationText;
  std::string server;
};

std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Result<HttpResponse> httpExchange(const HttpUrl& url, const std::string& request,
                                  const HttpLimits& limits, Deadline deadline) {
  auto stream = TcpStream::connect(url.endpoint(), deadline);
  if (!stream)
    return stream.error();
  if (Error e = stream->sendAll(bytesOf(request), deadline))
    return e;
  // Chunk framing may add to the body, but never more than this in an honest response.
  const std::size_t cap = limits.maxHead + 2 * limits.maxBody + 1024;
  std::string received;
  std::array<std::uint8_t, 4096> buffer{};
  for (;;) {
    auto n = stream->receiveSome(buffer, deadline);
    if (!n)
      return n.error();
    received.append(reinterpret_cast<const char*>(buffer.data()), *n);
    auto response = parseHttpResponse(received, *n == 0, limits);
    if (!response)
      return response.error();
    if (response->has_value())
      return std::move(**response);
    if (received.size() > cap)
      return Error("http: more than " + std::to_string(cap) + " bytes");
  }
}

Result<SoapResult> soapCall(const WanConnectionService& service, std::string_view action,
                            const SoapArguments& arguments, const HttpLimits& limits,
                            Deadline deadline) {
  const std::string body = soapRequestBody(service.serviceType, action, arguments);
  auto response = httpExchange(
      service.control,
      soapPostRequest(service.control, soapActionField(service.serviceType, action), body), limits,
      deadline);
  if (!response)
    return response.error().within(std::string(action));
  // A fault comes with status 500; anything else but 200 is not a SOAP answer.
  if (response->status != 200 && response->status != 500)
    return Error(std::string(action) + ": http status " + std::to_string(response->status));
  auto result = parseSoapResponse(response->body, action);
  if (!result)
    return result.error().within(std::string(action));
  return result;
}

// Answers to the search, the gateway's first. Stops early once the gateway has answered.
std::vector<Candidate> search(const UpnpOptions& options, const std::optional<IpAddress>& gateway,
                              Deadline deadline, std::string& detail) {
  std::vector<Candidate> found;
  auto socket = UdpSocket::bind({IpAddress::v4({0, 0, 0, 0}), 0});
  if (!socket) {
    detail = socket.error().message();
    return found;
  }
  const Deadline searchEnd = std::min(deadline, Clock::now() + options.searchWindow);
  const std::array<std::string, 2> requests = {ssdpSearchRequest(kIgdV1, options.ssdpDestination),
                                               ssdpSearchRequest(kIgdV2, options.ssdpDestination)};
  // Multicast datagrams are lost without a word; the search goes out twice.
  Deadline resendAt = Clock::now();
  int rounds = 0;
  std::array<std::uint8_t, 2048> buffer{};
  bool gatewayAnswered = false;
  while (!gatewayAnswered && Clock::now() < searchEnd) {
    if (rounds < 2 && Clock::now() >= resendAt) {
      socket->setDeadline(searchEnd);
      for (const auto& r : requests) {
        if (Error e = socket->sendTo(options.ssdpDestination, bytesOf(r))) {
          detail = "ssdp: " + e.message();
          return found;
        }
      }
      ++rounds;
      resendAt = Clock::now() + std::min<std::chrono::milliseconds>(std::chrono::milliseconds(300),
                                                                    options.searchWindow / 2);
    }
    socket->setDeadline(rounds < 2 ? std::min(searchEnd, resendAt) : searchEnd);
    auto got = socket->receiveFrom(buffer);
    // A timeout ends this wait; an oversized datagram is one hostile answer among others. Both
    // leave the search going until its end.
    if (!got)
      continue;
    // What is left of a cut answer can still parse, naming a LOCATION the device never sent.
    if (got->truncated) {
      detail = "ssdp: a truncated answer from " + got->from.address.text() + " was dropped";
      continue;
    }
    auto answer = parseSsdpResponse(
        std::string_view(reinterpret_cast<const char*>(buffer.data()), got->size));
    if (!answer) {
      detail = answer.error().message();
      continue;
    }
    if (answer->searchTarget != kIgdV1 && answer->searchTarget != kIgdV2)
      continue;
    auto url = parseHttpUrl(answer->location);
    if (!url) {
      detail = "ssdp LOCATION " + url.error().message();
      continue;
    }
    // The description must come from the device that answered, not from wherever it points.
    if (!(url->host == got->from.address)) {
      detail =
          "ssdp: " + got->from.address.text() + " announced a description on " + url->host.text();
      continue;
    }
    const bool seen = std::any_of(found.begin(), found.end(), [&](const Candidate& c) {
      return c.locationText == answer->location;
    });
    if (seen || found.size() >= 8)
      continue;
    found.push_back({*url, answer->location, answer->server});
    gatewayAnswered = gateway && got->from.address == *gateway;
  }
  if (gateway) {
    std::stable_partition(found.begin(), found.end(),
                          [&](const Candidate& c) { return c.location.host == *gateway; });
  }
  if (found.empty() && detail.empty())
    detail = "no answer to the ssdp search";
  return found;
}

void tryMapping(UpnpFinding& finding, const WanConnectionService& service, const HttpLimits& limits,
                Deadline deadline) {
  auto local = localAddressToward(service.control.endpoint());
  if (!local) {
    finding.mappingWorks = false;
    finding.mappingDetail = local.error().message();
    return;
  }
  // A high port chosen at random, so two runs on one network do not take each other's mapping.
  std::uint16_t port = 0;
  std::array<std::uint8_t, 2> random{};
  (void)fillSecureRandom(random);  // on failure the zeros still give a valid port
  port = static_cast<std::uint16_t>(49152 + (random[0] << 8 | random[1]) % 16000);
  const std::string portText = std::to_string(port);
  auto added = soapCall(service, "AddPortMapping",
                        {{"NewRemoteHost", ""},
                         {"NewExternalPort", portText},
                         {"NewProtocol", "UDP"},
                         {"NewInternalPort", portText},
                         {"NewInternalClient", local->unmapped().text()},
                         {"NewEnabled", "1"},
                         {"NewPortMappingDescription", "zelvo-nat test"},
                         {"NewLeaseDuration", "60"}},
                        limits, deadline);
  if (!added) {
    finding.mappingWorks = false;
    finding.mappingDetail = added.error().message();
    return;
  }
  if (added->fault) {
    finding.mappingWorks = false;
    finding.mappingDetail =
        "AddPortMapping: UPnP error " + std::to_string(added->errorCode) + " " + added->description;
    return;
  }
  finding.mappingWorks = true;
  finding.mappingDetail = "UDP port " + portText + " mapped";
  auto deleted =
      soapCall(service, "DeletePortMapping",
               {{"NewRemoteHost", ""}, {"NewExternalPort", portText}, {"NewProtocol", "UDP"}},
               limits, deadline);
  if (!deleted || deleted->fault) {
    // The lease of 60 s ends the mapping anyway.
    finding.mappingDetail +=
        deleted ? ", DeletePortMapping failed with UPnP error " + std::to_string(deleted->errorCode)
                : ", " + deleted.error().message();
  } else {
    finding.mappingDetail += " and deleted";
  }
}

}  // namespace

UpnpFinding queryUpnp(const UpnpOptions& options, const std::optional<IpAddress>& gateway,
                      Deadline deadline) {
  UpnpFinding finding;
  const auto candidates = search(options, gateway, deadline, finding.detail);
  for (const Candidate& c : candidates) {
    if (Clock::now() >= deadline)
      break;
    auto description =
        httpExchange(c.location, httpGetRequest(c.location), options.limits, deadline);
    if (!description) {
      finding.detail = "description: " + description.error().message();
      continue;
    }
    if (description->status != 200) {
      finding.detail = "description: http status " + std::to_string(description->status);
      continue;
    }
    auto service = findWanConnectionService(description->body, c.location);
    if (!service) {
      finding.detail = service.error().message();
      continue;
    }
    finding = UpnpFinding{};
    finding.found = true;
    finding.location = c.locationText;
    finding.device = c.location.host;
    finding.server = c.server;
    finding.serviceType = service->serviceType;

    if (auto status = soapCall(*service, "GetStatusInfo", {}, options.limits, deadline); !status) {
      finding.detail = status.error().message();
    } else if (status->fault) {
      finding.detail = "GetStatusInfo: UPnP error " + std::to_string(status->errorCode);
    } else if (const auto value = soapValue(*status, "NewConnectionStatus")) {
      finding.connectionStatus = std::string(*value);
      finding.connected = *value == "Connected";
    }
    if (auto ip = soapCall(*service, "GetExternalIPAddress", {}, options.limits, deadline); !ip) {
      finding.detail = ip.error().message();
    } else if (ip->fault) {
      finding.detail = "GetExternalIPAddress: UPnP error " + std::to_string(ip->errorCode);
    } else if (const auto value = soapValue(*ip, "NewExternalIPAddress")) {
      finding.external = parseIpv4Literal(*value);
      finding.externalEmpty = value->empty();
      if (!finding.external && !value->empty())
        finding.detail = "GetExternalIPAddress: not an IPv4 address";
    }
    if (options.tryMapping)
      tryMapping(finding, *service, options.limits, deadline);
    break;
  }
  return finding;
}

}  // namespace zelvo
