/*
 * Finds out whether a server will send its answer to a socket other than the one that asked. A
 * plain binding request from the target socket goes first; the callback on its answer learns the
 * target's mapping and sends the two redirected requests from the asker, leaving their ids in the
 * probe. Once the engine has run, the assessing functions look up the transaction states by those
 * ids and fold one or more rounds into a RedirectSupport. The callback holds the engine and the
 * probe by reference, so neither may move or go away while the engine runs.
 */
#include "detect/servers/redirect_check.h"

#include "detect/net/udp_socket.h"

namespace zelvo {

// Unknown counts as no here: port none with address true gives Address, and none with false gives
// nothing.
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
        // Without a mapping there is nothing for the asker to name. Both ids then stay empty, and
        // judgeOverRounds passes over this round.
        if (!arrival.mapped)
          return;
        // A failed lookup of the local endpoint leaves noNatHere false, so a later silence stays
        // unknown instead of becoming a "no".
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

Error addRedirectSockets(TransactionEngine& engine, RedirectProbe& probe, const Endpoint& bindTo,
                         const std::string& localAddress) {
  for (std::size_t* s : {&probe.target, &probe.asker}) {
    auto socket = UdpSocket::bind(bindTo);
    if (!socket)
      return socket.error().within("listen udp " + localAddress);
    *s = engine.addSocket(std::move(socket).value());
  }
  return Error();
}

Error openRedirectProbe(TransactionEngine& engine, RedirectProbe& probe, const Endpoint& bindTo,
                        const std::string& localAddress) {
  // Both socket indexes must be in the probe before it starts: the target's is used at once, the
  // asker's in the callback.
  if (Error e = addRedirectSockets(engine, probe, bindTo, localAddress); e.failed())
    return e;
  startRedirectProbe(engine, probe);
  return Error();
}

bool mappedIsLocal(const Endpoint& mapped, const Endpoint& local,
                   const std::optional<IpAddress>& sourceTowardServer) {
  // A differing port settles it whatever the address: local port 40000 seen as 40001 is not this
  // socket.
  if (mapped.port != local.port)
    return false;
  // A socket bound to every address sends from the one its route to the server picks.
  if (!local.address.isUnspecified())
    return mapped.address.unmapped() == local.address.unmapped();
  // With no known source address the answer is false, since the match cannot be shown.
  return sourceTowardServer && mapped.address.unmapped() == sourceTowardServer->unmapped();
}

std::optional<bool> judgeRedirect(const TransactionState& state, const Endpoint& server,
                                  const char* attribute, std::vector<Message>& notes,
                                  bool noNatHere) {
  // A refusal and an answer to the asker are looked at before the missing arrival, or they could
  // be taken for silence.
  if (state.refusedWith) {
    notes.push_back(
        Message(MessageId::RedirectRefused, {attribute, std::to_string(*state.refusedWith)}));
    return false;
  }
  if (state.answeredSender) {
    notes.push_back(Message(MessageId::RedirectIgnored, {attribute}));
    return false;
  }
  // A recorded problem explains the silence by itself, so it is not held against the server and
  // falls to the unknown case below.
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
  return assessRedirectRounds({RedirectRound{&engine, &probe}});
}

namespace {

// One attribute over the rounds; the rounds whose redirected request never left say nothing.
std::optional<bool> judgeOverRounds(const std::vector<RedirectRound>& rounds,
                                    std::optional<TransactionEngine::Id> RedirectProbe::*which,
                                    const char* attribute, std::vector<Message>& notes) {
  // An answer in any round settles it; otherwise the first definite "no" stands, and failing
  // that the last round's silence.
  std::optional<bool> verdict;
  std::vector<Message> kept, said;
  for (const RedirectRound& round : rounds) {
    const std::optional<TransactionEngine::Id>& id = round.probe->*which;
    if (!id)
      continue;
    said.clear();
    const std::optional<bool> v = judgeRedirect(round.engine->state(*id), round.probe->server,
                                                attribute, said, round.probe->noNatHere);
    if (v && *v) {
      notes.insert(notes.end(), said.begin(), said.end());
      return true;
    }
    // Only an unknown verdict is replaced, and its notes with it. Rounds of none, false, none end
    // as false with the second round's note; false then true has already returned true above,
    // without the earlier note.
    if (!verdict) {
      verdict = v;
      kept = said;
    }
  }
  notes.insert(notes.end(), kept.begin(), kept.end());
  return verdict;
}

}  // namespace

RedirectSupport assessRedirectRounds(const std::vector<RedirectRound>& rounds) {
  RedirectSupport support;
  const TransactionState* unanswered = nullptr;
  for (const RedirectRound& round : rounds) {
    const TransactionState& binding = round.engine->state(round.probe->binding);
    support.reachable = support.reachable || binding.arrival.has_value();
    // Ends as the last round whose binding went unanswered; it stays null for an empty list, which
    // then gets the plain unreachable note.
    if (!binding.arrival)
      unanswered = &binding;
  }
  if (!support.reachable) {
    support.notes.push_back(unanswered && unanswered->problem
                                ? *unanswered->problem
                                : Message(MessageId::RedirectUnreachable));
    return support;
  }
  // Both attributes are judged even when the first works, as callers report each; their notes
  // share one list, RESPONSE-PORT's first.
  support.port = judgeOverRounds(rounds, &RedirectProbe::viaPort, "RESPONSE-PORT", support.notes);
  support.address =
      judgeOverRounds(rounds, &RedirectProbe::viaAddress, "RESPONSE-ADDRESS", support.notes);
  return support;
}

}  // namespace zelvo
