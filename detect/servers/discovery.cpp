/*
 * Turns the list of server names into the servers a run uses. In discoverServers one engine run
 * carries both halves: a poll that repeats itself takes names as they settle, admitServer filters
 * them, and Asking sends requests to the addresses of each one admitted and counts the answers,
 * which can stop the run early. After the run the failed lookups are traced and the answers are
 * offered for selection in list order. resolveServers does only the first half, and waits for the
 * lookups before it admits any name.
 */
#include "detect/servers/discovery.h"

#include <algorithm>

#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

using Id = TransactionEngine::Id;

bool alreadyAsked(const std::vector<Resolved>& resolved, const Endpoint& e) {
  return std::any_of(resolved.begin(), resolved.end(), [&e](const Resolved& r) {
    return r.endpoint == e || std::find(r.later.begin(), r.later.end(), e) != r.later.end();
  });
}

}  // namespace

void traceUnresolved(const ServerListOptions& options, const NameResolution& n) {
  if (options.trace)
    options.trace(
        Message(options.ipv6Lookups ? MessageId::TraceNoIpv6Address : MessageId::TraceCannotResolve,
                {n.name, n.endpoint.error().message()}));
}

std::optional<Resolved> admitServer(const ServerListOptions& options, const NameResolution& n,
                                    const std::vector<Resolved>& resolved) {
  if (!n.endpoint) {
    traceUnresolved(options, n);
    return std::nullopt;
  }
  const Endpoint& endpoint = *n.endpoint;
  if (options.accept && !options.accept(endpoint)) {
    if (options.trace)
      options.trace(Message(MessageId::TraceNotOfFamily, {n.name, endpoint.text()}));
    return std::nullopt;
  }
  if (alreadyAsked(resolved, endpoint)) {
    if (options.trace)
      options.trace(Message(MessageId::TraceTriedAlready, {n.name, endpoint.text()}));
    return std::nullopt;
  }
  Resolved r{n.name, endpoint, {}};
  // The name's own first address is not in `resolved` yet, so it needs its own comparison here.
  for (const Endpoint& e : n.later) {
    if (!alreadyAsked(resolved, e) && !(e == endpoint) && (!options.accept || options.accept(e)))
      r.later.push_back(e);
  }
  return r;
}

std::vector<NameResolution> finishServerLookups(NameLookups& lookups,
                                                const ServerListOptions& options,
                                                Deadline lookupsEnd) {
  // Read before finish(), so time spent there cannot make a run that ended early look like one
  // whose lookups ran out.
  const bool timeUp = Clock::now() >= lookupsEnd;
  std::vector<bool> before(lookups.size());
  for (std::size_t i = 0; i < lookups.size(); ++i)
    before[i] = lookups.settled(i);
  std::vector<NameResolution> names = lookups.finish();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A failure other than a timeout is reported either way; a timeout only when the lookups had
    // their full time.
    if (!before[i] && !names[i].endpoint && (timeUp || !names[i].timedOut()))
      traceUnresolved(options, names[i]);
  }
  return names;
}

std::vector<std::size_t> takeSettledServers(NameLookups& lookups, Deadline end,
                                            const ServerListOptions& options) {
  const std::vector<std::size_t> settled = lookups.takeSettled();
  std::vector<NameResolution> batch;
  for (const std::size_t i : settled)
    batch.push_back(lookups.entry(i));
  // All newly settled names go through in one call; batch[k] belongs to settled[k], so the order
  // must hold until the results are written back.
  routeLiteralsThroughNat64(batch, end, options.nat64, options.trace);
  for (std::size_t k = 0; k < settled.size(); ++k)
    lookups.entry(settled[k]) = batch[k];
  return settled;
}

namespace {

// Discovery's requests: each name's addresses all at once, as soon as the name resolves, so a
// dead first address costs nothing; the first in the resolver's order that answers stands for
// the name.
class Asking {
 public:
  Asking(TransactionEngine& engine, std::size_t socket) : engine_(engine), socket_(socket) {}

  // The vectors grow together, so index i means the same name in each of them. The callback keeps
  // `this` and i: the object must stay in place while the engine runs.
  void ask(Resolved r, std::size_t listIndex) {
    const std::size_t i = resolved_.size();
    resolved_.push_back(std::move(r));
    listIndex_.push_back(listIndex);
    answered_.push_back(false);
    preferred_.push_back(false);
    // Position 0 is the first address and position k is later[k - 1]; chosen() relies on this
    // order to map a request back to its address.
    std::vector<Endpoint> addresses{resolved_[i].endpoint};
    addresses.insert(addresses.end(), resolved_[i].later.begin(), resolved_[i].later.end());
    ids_.emplace_back();
    for (const Endpoint& to : addresses) {
      ids_[i].push_back(
          engine_.request(socket_, to, false, false, resolved_[i].name,
                          [this, i, to](Id, const Arrival& a) { arrived(i, to, a); }));
    }
  }
  const std::vector<Resolved>& resolved() const { return resolved_; }
  int answers() const { return answers_; }
  int preferredAnswers() const { return preferredAnswers_; }

  // Up to two chosen, offered in list order whatever order the names resolved in.
  std::vector<ServerInUse> chosen(const TraceSink& trace) const {
    std::vector<std::size_t> order(resolved_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    // Names resolved in the order C, A, B from a list A, B, C give listIndex_ {2, 0, 1}, and order
    // becomes {1, 2, 0}.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      return listIndex_[a] < listIndex_[b];
    });
    ServerSelection selection;
    for (const std::size_t i : order) {
      const Resolved& r = resolved_[i];
      for (std::size_t k = 0; k < ids_[i].size(); ++k) {
        const TransactionState& state = engine_.state(ids_[i][k]);
        if (!state.arrival)
          continue;
        const Endpoint& to = k == 0 ? r.endpoint : r.later[k - 1];
        if (!selection.offer(
                {r.name, to, state.arrival->alternate, state.arrival->sinceFirstCopy}) &&
            trace)
          trace(Message(MessageId::TraceHeldBack, {r.name}));
        // The first address with an answer ends the search, so a name is offered once at most,
        // even if several of its addresses answered.
        break;
      }
    }
    return selection.chosen();
  }

 private:
  // Counts names, not addresses: two answers from one name raise each counter once at most. The
  // two flags are separate because a name's first answer may not qualify while one from another of
  // its addresses does.
  void arrived(std::size_t i, const Endpoint& to, const Arrival& a) {
    if (!answered_[i]) {
      answered_[i] = true;
      ++answers_;
    }
    if (!preferred_[i] && canTestFiltering(to, a.alternate)) {
      preferred_[i] = true;
      ++preferredAnswers_;
    }
  }

  TransactionEngine& engine_;
  std::size_t socket_;
  std::vector<Resolved> resolved_;
  std::vector<std::size_t> listIndex_;
  std::vector<std::vector<Id>> ids_;
  std::vector<bool> answered_, preferred_;
  int answers_ = 0, preferredAnswers_ = 0;
};

}  // namespace

std::vector<Resolved> resolveServers(const ServerListOptions& options,
                                     std::vector<NameResolution>* names) {
  std::vector<Resolved> resolved;
  std::vector<NameResolution> scratch;
  std::vector<NameResolution>& looked = names != nullptr ? *names : scratch;
  const Deadline end = options.lookupsEnd.value_or(windowFrom(Clock::now(), options.window));
  looked = resolveNames(options.servers, end, options.lookup);
  routeLiteralsThroughNat64(looked, end, options.nat64, options.trace);
  for (const NameResolution& n : looked) {
    if (auto r = admitServer(options, n, resolved))
      resolved.push_back(std::move(*r));
  }
  return resolved;
}

Result<std::vector<ServerInUse>> discoverServers(const ServerListOptions& options,
                                                 const Endpoint& local, Pacer& pacer,
                                                 std::vector<NameResolution>& names) {
  // One window for the lookups and the requests alike: a server is asked the moment its name
  // resolves, so a silent name costs no window of its own.
  const Deadline end = windowFrom(Clock::now(), options.window);
  const Deadline lookupsEnd = std::min(options.lookupsEnd.value_or(end), end);
  NameLookups lookups(options.servers, options.lookup);
  auto socket = UdpSocket::bind(local);
  if (!socket)
    return socket.error().within("listen udp " + options.localAddress);
  TransactionEngine engine(end, pacer, &options.trace);
  const std::size_t s = engine.addSocket(std::move(socket).value());
  engine.labelSocket(s, Message(MessageId::TestDiscovery));
  Asking asking(engine, s);
  std::function<void()> poll = [&] {
    for (const std::size_t i : takeSettledServers(lookups, lookupsEnd, options)) {
      if (auto r = admitServer(options, lookups.entry(i), asking.resolved()))
        asking.ask(std::move(*r), i);
    }
    const Deadline now = Clock::now();
    // The last poll is aimed at lookupsEnd itself: with 3 ms left it is set for 3 ms ahead, not 5,
    // and once that time is reached no other is scheduled.
    if (!lookups.allSettled() && now < lookupsEnd)
      engine.schedule(std::min(now + kLookupPoll, lookupsEnd), poll);
  };
  // Starts the chain of polls; without this call no request would ever be sent.
  poll();
  engine.stopWhen([&] {
    return asking.preferredAnswers() >= 2 ||
           (options.enoughAnswers > 0 && asking.answers() >= options.enoughAnswers);
  });
  if (Error e = engine.run(); e.failed())
    return e;
  // `names` is set only here, so a failed bind or run leaves it as the caller passed it.
  names = finishServerLookups(lookups, options, lookupsEnd);
  return asking.chosen(options.trace);
}

}  // namespace zelvo
