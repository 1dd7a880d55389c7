#include "detect/servers/redirect_choice.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include "detect/net/datagram_proxy.h"
#include "detect/servers/redirect_check.h"

namespace zelvo {

namespace {

// Every given server probed at once, in one engine and one window. The redirected requests
// follow the binding answers within the same window, so a silent server costs no more than it.
struct ProbeRound {
  ProbeRound(const ServerListOptions& options, Pacer& pacer)
      : engine(windowFrom(Clock::now(), options.window), pacer, &options.trace) {}
  TransactionEngine engine;
  std::deque<RedirectProbe> probes;  // stable addresses: the callbacks hold them
};

struct RoundStop {
  const std::function<bool()>& requested;
  std::chrono::milliseconds lookEvery;
};

Result<std::unique_ptr<ProbeRound>> runRound(const ServerListOptions& options,
                                             const Endpoint& local, Pacer& pacer,
                                             const std::vector<const Resolved*>& servers,
                                             const RoundStop& stop) {
  // Through a proxy, the probes' relays open side by side before the round's window, which one
  // after another inside it a slow path would spend.
  const PreparedRelays relays = prepareRelays(kRedirectProbeSockets * servers.size(),
                                              windowFrom(Clock::now(), options.window));
  auto round = std::make_unique<ProbeRound>(options, pacer);
  for (const Resolved* r : servers) {
    RedirectProbe& p = round->probes.emplace_back();
    p.name = r->name;
    p.server = r->endpoint;
    if (Error e = openRedirectProbe(round->engine, p, local, options.localAddress); e.failed())
      return e;
  }
  if (stop.requested) {
    round->engine.lookEvery(stop.lookEvery);
    round->engine.stopWhen(stop.requested);
  }
  if (Error e = round->engine.run(); e.failed())
    return e;
  return round;
}

// It answered, but nothing was heard of at least one way of answering elsewhere: loss or an
// outage, not a "no". A server that never answered at all is not asked again: seven copies went
// unanswered, and a list of dead names must not cost two windows. Silence with no NAT on the way
// is put down to the server, but an outage of the path looks the same: asked again too.
bool partlySilent(const RedirectSupport& s) {
  const bool silentNoNat = std::any_of(s.notes.begin(), s.notes.end(), [](const Message& note) {
    return note.id() == MessageId::RedirectSilentNoNat;
  });
  return s.reachable && (!s.port || !s.address || silentNoNat);
}

// Before saying none can, the servers left partly unheard are asked once more in a window of
// their own: a lost answer or a few seconds' outage must not read as a refusal. The rounds and
// supports take in what the new round heard; it lives as long as the rounds point into it.
Result<std::unique_ptr<ProbeRound>> askAgain(const ServerListOptions& options,
                                             const Endpoint& local, Pacer& pacer,
                                             const std::vector<Resolved>& resolved,
                                             const RoundStop& stop,
                                             std::vector<std::vector<RedirectRound>>& rounds,
                                             std::vector<RedirectSupport>& supports) {
  std::vector<const Resolved*> again;
  std::vector<std::size_t> index;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    if (partlySilent(supports[i])) {
      again.push_back(&resolved[i]);
      index.push_back(i);
    }
  }
  if (again.empty())
    return std::unique_ptr<ProbeRound>();
  auto round = runRound(options, local, pacer, again, stop);
  if (!round)
    return round;
  for (std::size_t k = 0; k < again.size(); ++k) {
    rounds[index[k]].push_back({&(*round)->engine, &(*round)->probes[k]});
    supports[index[k]] = assessRedirectRounds(rounds[index[k]]);
  }
  return round;
}

// The first round, with the lookups inside its window: each server is asked the moment its name
// resolves, and the redirected requests follow the binding answers, so neither a silent name nor a
// silent server costs more than the window.
struct LookupRound {
  LookupRound(const ServerListOptions& options, Pacer& pacer, Deadline end)
      : engine(end, pacer, &options.trace) {}
  TransactionEngine engine;
  std::deque<RedirectProbe> probes;  // stable addresses: the callbacks hold them
  std::vector<Resolved> resolved;    // in the order the names resolved, beside `probes`
  std::vector<std::size_t> listIndex;
  std::vector<NameResolution> names;
};

Result<std::unique_ptr<LookupRound>> runLookupRound(const ServerListOptions& options,
                                                    const Endpoint& local, Pacer& pacer,
                                                    const RoundStop& stop) {
  const PreparedRelays relays = prepareRelays(kRedirectProbeSockets * options.servers.size(),
                                              windowFrom(Clock::now(), options.window));
  const Deadline end = windowFrom(Clock::now(), options.window);
  const Deadline lookupsEnd = std::min(options.lookupsEnd.value_or(end), end);
  auto round = std::make_unique<LookupRound>(options, pacer, end);
  NameLookups lookups(options.servers, options.lookup);
  Error failed;
  std::function<void()> poll = [&] {
    for (const std::size_t i : takeSettledServers(lookups, lookupsEnd, options)) {
      auto r = admitServer(options, lookups.entry(i), round->resolved);
      if (!r || failed.failed())
        continue;
      RedirectProbe& p = round->probes.emplace_back();
      p.name = r->name;
      p.server = r->endpoint;
      round->resolved.push_back(std::move(*r));
      round->listIndex.push_back(i);
      failed = openRedirectProbe(round->engine, p, local, options.localAddress);
    }
    const Deadline now = Clock::now();
    if (!lookups.allSettled() && !failed.failed() && now < lookupsEnd)
      round->engine.schedule(std::min(now + kLookupPoll, lookupsEnd), poll);
  };
  poll();
  if (failed.failed())
    return failed;
  if (stop.requested) {
    round->engine.lookEvery(stop.lookEvery);
    round->engine.stopWhen(stop.requested);
  }
  if (Error e = round->engine.run(); e.failed())
    return e;
  if (failed.failed())
    return failed;
  round->names = finishServerLookups(lookups, options, lookupsEnd);
  return round;
}

}  // namespace

Result<RedirectChoice> chooseRedirectingServer(const ServerListOptions& options,
                                               const Endpoint& local, Pacer& pacer,
                                               const std::function<bool()>& stopRequested,
                                               std::chrono::milliseconds lookEvery) {
  const RoundStop stop{stopRequested, lookEvery};
  auto first = runLookupRound(options, local, pacer, stop);
  if (!first)
    return first.error();
  RedirectChoice chosen;
  for (const NameResolution& n : (*first)->names) {
    if (!n.endpoint)
      chosen.refusals.push_back(
          {n.name, Message(MessageId::NoteCannotResolve, {n.endpoint.error().message()})});
  }
  // In list order, whatever order the names resolved in.
  std::vector<std::size_t> order((*first)->resolved.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return (*first)->listIndex[a] < (*first)->listIndex[b];
  });
  std::vector<Resolved> resolved;
  std::vector<std::vector<RedirectRound>> rounds;
  std::vector<RedirectSupport> supports;
  bool anyCan = false;
  for (const std::size_t i : order) {
    resolved.push_back((*first)->resolved[i]);
    rounds.push_back({{&(*first)->engine, &(*first)->probes[i]}});
    supports.push_back(assessRedirectRounds(rounds.back()));
    anyCan = anyCan || supports.back().method().has_value();
  }
  std::unique_ptr<ProbeRound> second;
  if (!anyCan && !(stopRequested && stopRequested())) {
    auto round = askAgain(options, local, pacer, resolved, stop, rounds, supports);
    if (!round)
      return round.error();
    second = std::move(round).value();
  }
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const RedirectSupport& support = supports[i];
    if (!chosen.method && support.method()) {
      chosen.server = resolved[i];
      chosen.method = support.method();
      continue;
    }
    if (support.method())
      continue;
    for (const Message& note : support.notes)
      chosen.refusals.push_back({resolved[i].name, note});
  }
  return chosen;
}

}  // namespace zelvo
