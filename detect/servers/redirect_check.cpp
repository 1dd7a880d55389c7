#include "detect/servers/redirect_check.h"

#include "detect/net/udp_socket.h"

namespace zelvo {

std::optional<ResponseTarget> RedirectSupport::method() const {
  if (port.value_or(false))
    return ResponseTarget::Port;
  if (address.value_or(false))
    return ResponseTarget::Address;
  return std::nullopt;
}

void startRedirectProbe(TransactionEngine& engine, RedirectProbe& probe) {
  probe.binding = engine.request(
      probe.target, probe.server, false, false, probe.name,
      [&engine, &probe](TransactionEngine::Id, const Arrival& arrival) {
        if (!arrival.mapped)
          return;
        const Result<Endpoint> local = engine.socket(probe.target).localEndpoint();
        const Result<IpAddress> source = localAddressToward(probe.server);
        probe.noNatHere =
            local && mappedIsLocal(*arrival.mapped, *local,
                                   source ? std::optional<IpAddress>(*source) : std::nullopt);
        probe.viaPort = engine.requestRedirected(probe.asker, probe.server, probe.target,
                                                 ResponseTarget::Port, *arrival.mapped, probe.name);
        probe.viaAddress =
            engine.requestRedirected(probe.asker, probe.server, probe.target,
                                     ResponseTarget::Address, *arrival.mapped, probe.name);
      });
}

Error openRedirectProbe(TransactionEngine& engine, RedirectProbe& probe, const Endpoint& bindTo,
                        const std::string& localAddress) {
  for (std::size_t* s : {&probe.target, &probe.asker}) {
    auto socket = UdpSocket::bind(bindTo);
    if (!socket)
      return socket.error().within("listen udp " + localAddress);
    *s = engine.addSocket(std::move(socket).value());
  }
  startRedirectProbe(engine, probe);
  return Error();
}

bool mappedIsLocal(const Endpoint& mapped, const Endpoint& local,
                   const std::optional<IpAddress>& sourceTowardServer) {
  if (mapped.port != local.port)
    return false;
  // A socket bound to every address sends from the one its route to the server picks.
  if (!local.address.isUnspecified())
    return mapped.address.unmapped() == local.address.unmapped();
  return sourceTowardServer && mapped.address.unmapped() == sourceTowardServer->unmapped();
}

std::optional<bool> judgeRedirect(const TransactionState& state, const Endpoint& server,
                                  const char* attribute, std::vector<Message>& notes,
                                  bool noNatHere) {
  if (state.refusedWith) {
    notes.push_back(
        Message(MessageId::RedirectRefused, {attribute, std::to_string(*state.refusedWith)}));
    return false;
  }
  if (state.answeredSender) {
    notes.push_back(Message(MessageId::RedirectIgnored, {attribute}));
    return false;
  }
  if (!state.arrival && !state.problem && noNatHere) {
    notes.push_back(Message(MessageId::RedirectSilentNoNat, {attribute}));
    return false;
  }
  if (!state.arrival) {
    notes.push_back(state.problem ? *state.problem
                                  : Message(MessageId::RedirectSilent, {attribute}));
    return std::nullopt;
  }
  // From anywhere else, a filtering NAT would drop the answer whether or not the mapping lives.
  if (!(state.arrival->from == server)) {
    notes.push_back(
        Message(MessageId::RedirectWrongSource, {attribute, state.arrival->from.text()}));
    return false;
  }
  return true;
}

RedirectSupport assessRedirectProbe(const TransactionEngine& engine, const RedirectProbe& probe) {
  RedirectSupport support;
  const TransactionState& binding = engine.state(probe.binding);
  if (!binding.arrival) {
    support.notes.push_back(binding.problem ? *binding.problem
                                            : Message(MessageId::RedirectUnreachable));
    return support;
  }
  support.reachable = true;
  if (probe.viaPort)
    support.port = judgeRedirect(engine.state(*probe.viaPort), probe.server, "RESPONSE-PORT",
                                 support.notes, probe.noNatHere);
  if (probe.viaAddress)
    support.address = judgeRedirect(engine.state(*probe.viaAddress), probe.server,
                                    "RESPONSE-ADDRESS", support.notes, probe.noNatHere);
  return support;
}

}  // namespace zelvo
