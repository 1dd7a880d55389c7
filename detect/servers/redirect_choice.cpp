#include "detect/servers/redirect_choice.h"

#include <deque>

#include "detect/servers/redirect_check.h"

namespace zelvo {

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
  // The redirected requests follow the binding answers within the same window, so a silent
  // server costs no more than the window.
  TransactionEngine engine(windowFrom(Clock::now(), options.window), pacer, &options.trace);
  std::deque<RedirectProbe> probes;
  for (const Resolved& r : resolved) {
    RedirectProbe& p = probes.emplace_back();
    p.name = r.name;
    p.server = r.endpoint;
    if (Error e = openRedirectProbe(engine, p, local, options.localAddress); e.failed())
      return e;
  }
  if (stopRequested) {
    engine.lookEvery(lookEvery);
    engine.stopWhen(stopRequested);
  }
  if (Error e = engine.run(); e.failed())
    return e;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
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
