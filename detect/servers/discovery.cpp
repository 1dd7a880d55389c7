#include "detect/servers/discovery.h"

#include <algorithm>

#include "detect/net/udp_socket.h"

namespace zelvo {

using Id = TransactionEngine::Id;

std::vector<Resolved> resolveServers(const ServerListOptions& options,
                                     std::vector<NameResolution>* names) {
  std::vector<Resolved> resolved;
  std::vector<NameResolution> scratch;
  std::vector<NameResolution>& looked = names != nullptr ? *names : scratch;
  const Deadline end = options.lookupsEnd.value_or(windowFrom(Clock::now(), options.window));
  looked = resolveNames(options.servers, end, options.lookup);
  routeLiteralsThroughNat64(looked, end, options.nat64, options.trace);
  const auto seen = [&resolved](const Endpoint& e) {
    return std::any_of(resolved.begin(), resolved.end(), [&e](const Resolved& r) {
      return r.endpoint == e || std::find(r.later.begin(), r.later.end(), e) != r.later.end();
    });
  };
  for (const auto& [name, endpoint, later] : looked) {
    if (!endpoint) {
      if (options.trace)
        options.trace(Message(
            options.ipv6Lookups ? MessageId::TraceNoIpv6Address : MessageId::TraceCannotResolve,
            {name, endpoint.error().message()}));
      continue;
    }
    if (options.accept && !options.accept(*endpoint)) {
      if (options.trace)
        options.trace(Message(MessageId::TraceNotOfFamily, {name, endpoint->text()}));
      continue;
    }
    if (seen(*endpoint)) {
      if (options.trace)
        options.trace(Message(MessageId::TraceTriedAlready, {name, endpoint->text()}));
      continue;
    }
    Resolved r{name, *endpoint, {}};
    for (const Endpoint& e : later) {
      if (!seen(e) && !(e == *endpoint) && (!options.accept || options.accept(e)))
        r.later.push_back(e);
    }
    resolved.push_back(std::move(r));
  }
  return resolved;
}

Result<std::vector<ServerInUse>> discoverServers(const ServerListOptions& options,
                                                 const Endpoint& local, Pacer& pacer,
                                                 std::vector<NameResolution>& names) {
  const std::vector<Resolved> resolved = resolveServers(options, &names);
  auto socket = UdpSocket::bind(local);
  if (!socket)
    return socket.error().within("listen udp " + options.localAddress);
  TransactionEngine engine(windowFrom(Clock::now(), options.window), pacer, &options.trace);
  const std::size_t s = engine.addSocket(std::move(socket).value());
  // A name's addresses all go out at once, within the one window, so a dead first address costs
  // nothing; the first in the resolver's order that answers stands for the name.
  std::vector<std::vector<Id>> ids(resolved.size());
  std::vector<bool> answered(resolved.size(), false), preferred(resolved.size(), false);
  int preferredAnswers = 0, answers = 0;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const Resolved& r = resolved[i];
    std::vector<Endpoint> addresses{r.endpoint};
    addresses.insert(addresses.end(), r.later.begin(), r.later.end());
    for (const Endpoint& to : addresses) {
      ids[i].push_back(
          engine.request(s, to, false, false, r.name, [&, i, to](Id, const Arrival& a) {
            if (!answered[i]) {
              answered[i] = true;
              ++answers;
            }
            if (!preferred[i] && canTestFiltering(to, a.alternate)) {
              preferred[i] = true;
              ++preferredAnswers;
            }
          }));
    }
  }
  engine.stopWhen([&] {
    return preferredAnswers >= 2 || (options.enoughAnswers > 0 && answers >= options.enoughAnswers);
  });
  if (Error e = engine.run(); e.failed())
    return e;

  ServerSelection selection;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const Resolved& r = resolved[i];
    for (std::size_t k = 0; k < ids[i].size(); ++k) {
      const TransactionState& state = engine.state(ids[i][k]);
      if (!state.arrival)
        continue;
      const Endpoint& to = k == 0 ? r.endpoint : r.later[k - 1];
      if (!selection.offer({r.name, to, state.arrival->alternate, state.arrival->roundTrip}) &&
          options.trace)
        options.trace(Message(MessageId::TraceHeldBack, {r.name}));
      break;
    }
  }
  return selection.chosen();
}

}  // namespace zelvo
