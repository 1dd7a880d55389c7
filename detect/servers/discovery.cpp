#include "detect/servers/discovery.h"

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
  for (const auto& [name, endpoint] : looked) {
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
    bool seen = false;
    for (const Resolved& r : resolved)
      seen = seen || r.endpoint == *endpoint;
    if (seen) {
      if (options.trace)
        options.trace(Message(MessageId::TraceTriedAlready, {name, endpoint->text()}));
      continue;
    }
    resolved.push_back({name, *endpoint});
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
  engine.labelSocket(s, Message(MessageId::TestDiscovery));
  std::vector<Id> ids;
  int preferredAnswers = 0, answers = 0;
  for (const Resolved& r : resolved) {
    ids.push_back(engine.request(s, r.endpoint, false, false, r.name,
                                 [&, endpoint = r.endpoint](Id, const Arrival& arrival) {
                                   ++answers;
                                   if (canTestFiltering(endpoint, arrival.alternate))
                                     ++preferredAnswers;
                                 }));
  }
  engine.stopWhen([&] {
    return preferredAnswers >= 2 || (options.enoughAnswers > 0 && answers >= options.enoughAnswers);
  });
  if (Error e = engine.run(); e.failed())
    return e;

  ServerSelection selection;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const TransactionState& state = engine.state(ids[i]);
    if (!state.arrival)
      continue;
    const std::string& name = resolved[i].name;
    if (!selection.offer(
            {name, resolved[i].endpoint, state.arrival->alternate, state.arrival->roundTrip}) &&
        options.trace)
      options.trace(Message(MessageId::TraceHeldBack, {name}));
  }
  return selection.chosen();
}

}  // namespace zelvo
