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
  if (Error e = stream->sendAll(bytesOf(request), deadline); e.failed())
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

constexpr int kSearchRounds = 3;

// Answers to the search, the gateway's first. Stops early once the gateway has answered.
std::vector<Candidate> search(const UpnpOptions& options, const std::optional<IpAddress>& gateway,
                              Deadline deadline, const StopSignal* stop,
                              std::optional<MessageArg>& detail, bool& searchCut) {
  std::vector<Candidate> found;
  auto socket = UdpSocket::bindLocal({IpAddress::v4({0, 0, 0, 0}), 0});
  if (!socket) {
    detail = socket.error().message();
    return found;
  }
  const Deadline searchEnd = std::min(deadline, Clock::now() + options.searchWindow);
  const std::array<std::string, 2> requests = {ssdpSearchRequest(kIgdV1, options.ssdpDestination),
                                               ssdpSearchRequest(kIgdV2, options.ssdpDestination)};
  // Multicast datagrams are lost without a word, so the search goes out three times. A device may
  // hold each answer back up to the MX second, each copy by a delay of its own: three rounds
  // early in the search make it likely that one answer comes well inside the report's window.
  Deadline resendAt = Clock::now();
  int rounds = 0;
  std::array<std::uint8_t, 2048> buffer{};
  bool gatewayAnswered = false;
  while (!gatewayAnswered && Clock::now() < searchEnd && !stopRaised(stop)) {
    if (rounds < kSearchRounds && Clock::now() >= resendAt) {
      socket->setDeadline(searchEnd);
      for (const auto& r : requests) {
        if (Error e = socket->sendTo(options.ssdpDestination, bytesOf(r)); e.failed()) {
          detail = "ssdp: " + e.message();
          return found;
        }
      }
      ++rounds;
      resendAt = Clock::now() + std::min<std::chrono::milliseconds>(std::chrono::milliseconds(100),
                                                                    options.searchWindow / 2);
    }
    socket->setDeadline(
        nextSlice(rounds < kSearchRounds ? std::min(searchEnd, resendAt) : searchEnd, stop));
    auto got = socket->receiveFrom(buffer);
    // A timeout ends this wait; an oversized datagram is one hostile answer among others. Both
    // leave the search going until its end.
    if (!got)
      continue;
    // What is left of a cut answer can still parse, naming a LOCATION the device never sent.
    if (got->truncated) {
      detail = Message(MessageId::UpnpSsdpTruncated, {got->from.address.text()});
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
      detail = Message(MessageId::UpnpSsdpElsewhere, {got->from.address.text(), url->host.text()});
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
  // Cut short only when the signal came before the search's own end: a search that ran its time
  // heard silence, whatever was raised after.
  searchCut = found.empty() && stopRaised(stop) && Clock::now() < searchEnd;
  if (found.empty() && !detail)
    detail = searchCut ? MessageArg("not waited for") : Message(MessageId::UpnpSsdpSilent);
  return found;
}

// The add may not use this share of the time: a router that answers it late may have added the
// mapping all the same, and the delete must still reach it.
constexpr std::chrono::milliseconds kDeleteReserve{800};

Result<SoapResult> addMapping(const WanConnectionService& service, const std::string& port,
                              const IpAddress& local, std::string_view lease,
                              const HttpLimits& limits, Deadline deadline) {
  return soapCall(service, "AddPortMapping",
                  {{"NewRemoteHost", ""},
                   {"NewExternalPort", port},
                   {"NewProtocol", "UDP"},
                   {"NewInternalPort", port},
                   {"NewInternalClient", local.unmapped().text()},
                   {"NewEnabled", "1"},
                   {"NewPortMappingDescription", "zelvo-nat test"},
                   {"NewLeaseDuration", std::string(lease)}},
                  limits, deadline);
}

// Sent after every add the router did not refuse, also one that went unanswered.
void deleteMapping(UpnpFinding& finding, const WanConnectionService& service,
                   const std::string& port, bool permanent, const HttpLimits& limits,
                   Deadline deadline) {
  auto deleted = soapCall(
      service, "DeletePortMapping",
      {{"NewRemoteHost", ""}, {"NewExternalPort", port}, {"NewProtocol", "UDP"}}, limits, deadline);
  Message added = *finding.mappingDetail;
  if (deleted && !deleted->fault) {
    finding.mappingDetail = Message(MessageId::UpnpThenDeleted, {std::move(added)});
    return;
  }
  finding.mappingDetail =
      deleted ? Message(MessageId::UpnpDeleteRefused,
                        {std::move(added), std::to_string(deleted->errorCode)})
              : Message(MessageId::UpnpDeleteFailed, {std::move(added), deleted.error().message()});
  // A lease of 60 s ends the mapping anyway; a permanent one does not.
  if (permanent)
    finding.mappingDetail = Message(MessageId::UpnpMayKeep, {*finding.mappingDetail, port});
}

void tryMapping(UpnpFinding& finding, const WanConnectionService& service, const HttpLimits& limits,
                Deadline deadline) {
  auto local = localAddressToward(service.control.endpoint());
  if (!local) {
    finding.mappingWorks = false;
    finding.mappingDetail = Message(MessageId::UpnpNoLocalAddress, {local.error().message()});
    return;
  }
  // A high port chosen at random, so two runs on one network do not take each other's mapping.
  std::array<std::uint8_t, 2> random{};
  (void)fillSecureRandom(random);  // on failure the zeros still give a valid port
  const auto port = static_cast<std::uint16_t>(49152 + (random[0] << 8 | random[1]) % 16000);
  const std::string portText = std::to_string(port);
  const Deadline addBy =
      deadline - std::min<Clock::duration>(kDeleteReserve, (deadline - Clock::now()) / 2);
  auto added = addMapping(service, portText, *local, "60", limits, addBy);
  // 725 OnlyPermanentLeasesSupported: the router takes lease 0 only.
  const bool permanent = added && added->fault && added->errorCode == 725;
  if (permanent)
    added = addMapping(service, portText, *local, "0", limits, addBy);
  if (added && added->fault) {
    finding.mappingWorks = false;
    finding.mappingDetail =
        Message(MessageId::UpnpAddRefused, {std::to_string(added->errorCode), added->description});
    return;
  }
  finding.mappingWorks = added.ok();
  finding.mappingDetail =
      added
          ? Message(permanent ? MessageId::UpnpMappedPermanent : MessageId::UpnpMapped, {portText})
          : Message(MessageId::UpnpMappingUnanswered, {added.error().message()});
  deleteMapping(finding, service, portText, permanent, limits, deadline);
}

}  // namespace

namespace {

struct ServiceStatus {
  std::optional<bool> connected;
  std::string status;
  std::optional<MessageArg> problem;
};

ServiceStatus statusOf(const WanConnectionService& service, const HttpLimits& limits,
                       Deadline deadline) {
  ServiceStatus out;
  auto status = soapCall(service, "GetStatusInfo", {}, limits, deadline);
  if (!status) {
    out.problem = status.error().message();
  } else if (status->fault) {
    out.problem =
        Message(MessageId::UpnpActionError, {"GetStatusInfo", std::to_string(status->errorCode)});
  } else if (const auto value = soapValue(*status, "NewConnectionStatus")) {
    out.status = std::string(*value);
    out.connected = *value == "Connected";
  }
  return out;
}

// The service that is connected, else the first: a DSL router's unused WANIPConnection answers
// "Disconnected" and an empty address while its WANPPPConnection carries the traffic.
std::size_t chooseService(UpnpFinding& finding, const std::vector<WanConnectionService>& services,
                          const HttpLimits& limits, Deadline deadline) {
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < services.size() && Clock::now() < deadline; ++i) {
    ServiceStatus s = statusOf(services[i], limits, deadline);
    if (i == 0 || s.connected == true) {
      chosen = i;
      finding.connected = s.connected;
      finding.connectionStatus = s.status;
      finding.detail = s.problem;
    }
    if (s.connected == true)
      break;
  }
  finding.serviceType = services[chosen].serviceType;
  return chosen;
}

void askExternalAddress(UpnpFinding& finding, const WanConnectionService& service,
                        const HttpLimits& limits, Deadline deadline) {
  auto ip = soapCall(service, "GetExternalIPAddress", {}, limits, deadline);
  if (!ip) {
    finding.detail = ip.error().message();
  } else if (ip->fault) {
    finding.detail = Message(MessageId::UpnpActionError,
                             {"GetExternalIPAddress", std::to_string(ip->errorCode)});
  } else if (const auto value = soapValue(*ip, "NewExternalIPAddress")) {
    finding.external = parseIpv4Literal(*value);
    finding.externalEmpty = value->empty();
    if (!finding.external && !value->empty())
      finding.detail = Message(MessageId::UpnpExternalNotIpv4);
  }
}

}  // namespace

UpnpFinding queryUpnp(const UpnpOptions& options, const std::optional<IpAddress>& gateway,
                      Deadline searchEnds, Deadline deadline, const StopSignal* stop) {
  UpnpFinding finding;
  const auto candidates = search(options, gateway, std::min(searchEnds, deadline), stop,
                                 finding.detail, finding.searchCut);
  for (const Candidate& c : candidates) {
    if (Clock::now() >= deadline)
      break;
    auto description =
        httpExchange(c.location, httpGetRequest(c.location), options.limits, deadline);
    if (!description) {
      finding.detail = Message(MessageId::UpnpDescriptionError, {description.error().message()});
      continue;
    }
    if (description->status != 200) {
      finding.detail =
          Message(MessageId::UpnpDescriptionStatus, {std::to_string(description->status)});
      continue;
    }
    auto services = findWanConnectionServices(description->body, c.location);
    if (!services) {
      finding.detail = services.error().message();
      continue;
    }
    finding = UpnpFinding{};
    finding.found = true;
    finding.location = c.locationText;
    finding.device = c.location.host;
    finding.server = c.server;
    const WanConnectionService& service =
        (*services)[chooseService(finding, *services, options.limits, deadline)];
    askExternalAddress(finding, service, options.limits, deadline);
    if (options.tryMapping)
      tryMapping(finding, service, options.limits, deadline);
    break;
  }
  return finding;
}

}  // namespace zelvo
