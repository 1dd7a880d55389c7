#include "detect/servers/redirect_choice.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "detect/servers/redirect_check.h"

namespace zelvo {

Result<RedirectChoice> chooseRedirectingServer(const ServerListOptions& options,
                                               const Endpoint& local, Pacer& pacer,
                                               const std::function<bool()>& stopRequested,
                                               std::chrono::milliseconds lookEvery) {
  // One window for the lookups and the requests alike: each server is asked the moment its name
  // resolves, and the redirected requests follow the binding answers, so neither a silent name
  // nor a silent server costs more than the window.
  const Deadline end = windowFrom(Clock::now(), options.window);
  const Deadline lookupsEnd = std::min(options.lookupsEnd.value_or(end), end);
  NameLookups lookups(options.servers, options.lookup);
  TransactionEngine engine(end, pacer, &options.trace);
  std::vector<Resolved> resolved;
  std::vector<std::size_t> listIndex;
  std::deque<RedirectProbe> probes;
  Error failed;
  std::function<void()> poll = [&] {
    for (const std::size_t i : takeSettledServers(lookups, lookupsEnd, options)) {
      auto r = admitServer(options, lookups.entry(i), resolved);
      if (!r || failed.failed())
        continue;
      RedirectProbe& p = probes.emplace_back();
      p.name = r->name;
      p.server = r->endpoint;
      resolved.push_back(std::move(*r));
      listIndex.push_back(i);
      failed = openRedirectProbe(engine, p, local, options.localAddress);
    }
    const Deadline now = Clock::now();
    if (!lookups.allSettled() && !failed.failed() && now < lookupsEnd)
      engine.schedule(std::min(now + kLookupPoll, lookupsEnd), poll);
  };
  poll();
  if (failed.failed())
    return failed;
  if (stopRequested) {
    engine.lookEvery(lookEvery);
    engine.stopWhen(stopRequested);
  }
  if (Error e = engine.run(); e.failed())
    return e;
  if (failed.failed())
    return failed;
  RedirectChoice chosen;
  for (const NameResolution& n : finishServerLookups(lookups, options, lookupsEnd)) {
    if (!n.endpoint)
      chosen.refusals.push_back(
          {n.name, Message(MessageId::NoteCannotResolve, {n.endpoint.error().message()})});
  }
  // In list order, whatever order the names resolved in.
  std::vector<std::size_t> order(resolved.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return listIndex[a] < listIndex[b]; });
  for (const std::size_t i : order) {
    const RedirectSupport support = assessRedirectProbe(engine, probes[i]);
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
