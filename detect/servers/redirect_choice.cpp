#include "detect/servers/redirect_choice.h"

#include <deque>
#include <memory>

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
// unanswered, and a list of dead names must not cost two windows.
bool partlySilent(const RedirectSupport& s) {
  return s.reachable && (!s.port || !s.address);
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

}  // namespace

Result<RedirectChoice> chooseRedirectingServer(const ServerListOptions& options,
                                               const Endpoint& local, Pacer& pacer,
                                               const std::function<bool()>& stopRequested,
                                               std::chrono::milliseconds lookEvery) {
  RedirectChoice chosen;
  std::vector<NameResolution> names;
  const std::vector<Resolved> resolved = resolveServers(options, &names);
  for (const NameResolution& n : names) {
    if (!n.endpoint)
      chosen.refusals.push_back(
          {n.name, Message(MessageId::NoteCannotResolve, {n.endpoint.error().message()})});
  }
  const RoundStop stop{stopRequested, lookEvery};
  std::vector<const Resolved*> all;
  for (const Resolved& r : resolved)
    all.push_back(&r);
  auto first = runRound(options, local, pacer, all, stop);
  if (!first)
    return first.error();
  std::vector<std::vector<RedirectRound>> rounds(resolved.size());
  std::vector<RedirectSupport> supports(resolved.size());
  bool anyCan = false;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    rounds[i].push_back({&(*first)->engine, &(*first)->probes[i]});
    supports[i] = assessRedirectRounds(rounds[i]);
    anyCan = anyCan || supports[i].method().has_value();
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
