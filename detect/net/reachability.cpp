#include "detect/net/reachability.h"

#include <algorithm>

#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

// Any address off the local networks would do: only the routing table is asked, nothing is sent.
// a.root-servers.net's, which every network routes; the documentation ranges would name no one,
// but hardened hosts blackhole them, and such a host would seem to have no IPv4 at all.
const Endpoint kPublicV4{IpAddress::v4({198, 41, 0, 4}), 3478};
const Endpoint kPublicV6{
    IpAddress::v6({0x20, 0x01, 0x05, 0x03, 0xba, 0x3e, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0x30}), 3478};

std::string secondsText(std::chrono::nanoseconds window) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(window).count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text + " s";
}

}  // namespace

std::vector<Error> routesOut(const std::vector<NameResolution>& names) {
  std::vector<Endpoint> targets;
  for (const NameResolution& n : names) {
    if (n.endpoint)
      targets.push_back(*n.endpoint);
  }
  if (targets.empty())
    targets = {kPublicV4, kPublicV6};
  std::vector<Error> routes;
  for (const Endpoint& target : targets) {
    auto local = localAddressToward(target);
    routes.push_back(local ? Error() : local.error().within("route to " + target.text()));
  }
  return routes;
}

Result<IpAddress> sourceTowardIpv4Internet() {
  return localAddressToward(kPublicV4);
}

NoServerReason explainNoServer(const std::vector<NameResolution>& names,
                               const std::vector<Error>& routes, std::chrono::nanoseconds window) {
  const auto resolved = std::count_if(names.begin(), names.end(),
                                      [](const NameResolution& n) { return n.endpoint.ok(); });
  const auto timedOut = std::count_if(names.begin(), names.end(),
                                      [](const NameResolution& n) { return n.timedOut(); });
  const bool noRoute = !routes.empty() && std::all_of(routes.begin(), routes.end(),
                                                      [](const Error& e) { return e.failed(); });
  if (noRoute) {
    return {NoServerCause::NoNetwork, Message(resolved > 0 ? MessageId::NoServerNoRouteToServers
                                                           : MessageId::NoServerNoRouteOut,
                                              {routes.front().message()})};
  }
  if (resolved == 0 && timedOut > 0) {
    return {NoServerCause::ResolutionTimedOut,
            Message(MessageId::NoServerResolutionTimedOut,
                    {secondsText(window), std::to_string(timedOut), std::to_string(names.size())})};
  }
  if (resolved == 0 && !names.empty()) {
    return {NoServerCause::Unresolved,
            Message(MessageId::NoServerUnresolved, {names.front().endpoint.error().message()})};
  }
  if (timedOut > 0) {
    return {NoServerCause::Silent,
            Message(MessageId::NoServerSilentSomeTimedOut,
                    {std::to_string(timedOut), std::to_string(names.size())})};
  }
  return {NoServerCause::Silent, Message(MessageId::NoServerSilent)};
}

std::optional<Message> noServerWarning(const std::optional<NoServerReason>& reason) {
  if (!reason || reason->cause == NoServerCause::Silent ||
      reason->cause == NoServerCause::Unresolved)
    return std::nullopt;
  return reason->message;
}

}  // namespace zelvo
