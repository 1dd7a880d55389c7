#include "detect/servers/server_check.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "detect/engine/transaction_engine.h"
#include "detect/net/datagram_proxy.h"
#include "detect/net/name_resolution.h"
#include "detect/net/reachability.h"
#include "detect/net/udp_socket.h"
#include "detect/servers/redirect_check.h"

namespace zelvo {

namespace {

using Id = TransactionEngine::Id;

// What was sent to one server, on its own socket.
struct Pending {
  std::size_t socket = 0;
  std::vector<Id> bindings;             // to each of the name's addresses, in order
  std::optional<std::size_t> answered;  // the first of them to answer: the one tested
  std::optional<Id> changeIp, changePort;
};

std::vector<Endpoint> addressesOf(const Resolved& r) {
  std::vector<Endpoint> all{r.endpoint};
  all.insert(all.end(), r.later.begin(), r.later.end());
  return all;
}

// One change request: true only for an answer from exactly `expected`, the endpoint the change
// leads to, whose origin (if it names one) agrees. The wording of a rewritten origin is the
// report's, so both say the same of one server.
std::optional<bool> judgeChange(const TransactionState& state, const Endpoint& expected,
                                MessageId what, std::vector<Message>& notes) {
  if (state.refusedWith) {
    notes.push_back(*state.refusedWith != 0
                        ? Message(MessageId::NoteRefusedWithCode,
                                  {Message(what), std::to_string(*state.refusedWith)})
                        : Message(MessageId::NoteRefused, {Message(what)}));
    return false;
  }
  if (!state.arrival) {
    notes.push_back(state.problem ? Message(MessageId::NoteProblem, {Message(what), *state.problem})
                                  : Message(MessageId::NoteNoAnswerFiltered, {Message(what)}));
    return std::nullopt;
  }
  const Arrival& a = *state.arrival;
  if (!(a.from == expected)) {
    notes.push_back(
        Message(MessageId::NoteWrongSource, {Message(what), a.from.text(), expected.text()}));
    return false;
  }
  if (a.origin && !(*a.origin == expected)) {
    notes.push_back(Message(MessageId::NoteRewrittenOrigin,
                            {Message(what), expected.text(), a.origin->text()}));
    return false;
  }
  return true;
}

// A change the other address cannot show: the server has nowhere else to answer from.
std::optional<Message> cannotShow(const Endpoint& server, const Endpoint& alternate,
                                  bool changeIp) {
  if (changeIp && alternate.address == server.address)
    return Message(MessageId::NoteChangeIpCannotShow, {alternate.text()});
  if (!changeIp && alternate.port == server.port)
    return Message(MessageId::NoteChangePortCannotShow, {alternate.text()});
  return std::nullopt;
}

ServerCheck assess(const Resolved& resolved, const Pending& p, const TransactionEngine& engine) {
  ServerCheck check;
  check.name = resolved.name;
  const std::size_t at = p.answered.value_or(0);
  check.endpoint = addressesOf(resolved)[at];
  const Resolved r{resolved.name, addressesOf(resolved)[at]};
  const TransactionState& binding = engine.state(p.bindings[at]);
  if (!binding.arrival) {
    check.notes.push_back(binding.problem ? *binding.problem : Message(MessageId::NoteNoAnswer));
    return check;
  }
  check.reachable = true;
  check.roundTrip =
      std::chrono::duration_cast<std::chrono::milliseconds>(binding.arrival->roundTrip);
  check.alternate = binding.arrival->alternate;
  if (!check.alternate) {
    check.notes.push_back(Message(MessageId::NoteNoOtherAddress));
    return check;
  }
  const Endpoint& other = *check.alternate;
  const auto judge = [&](const std::optional<Id>& id, bool changeIp) -> std::optional<bool> {
    if (auto why = cannotShow(r.endpoint, other, changeIp)) {
      check.notes.push_back(*why);
      return false;
    }
    if (!id)
      return std::nullopt;
    const Endpoint expected = changeIp ? Endpoint{other.address, r.endpoint.port}
                                       : Endpoint{r.endpoint.address, other.port};
    return judgeChange(engine.state(*id), expected,
                       changeIp ? MessageId::NoteChangeIp : MessageId::NoteChangePort, check.notes);
  };
  check.changeIp = judge(p.changeIp, true);
  check.changePort = judge(p.changePort, false);
  return check;
}

// Every listed server's address of the main family, then, on a host with IPv6, each IPv6 address
// of a listed or IPv6-only name that the first lookup did not already give.
struct AddressesToCheck {
  std::vector<NameResolution> listed;  // how each listed name fared, in list order
  std::vector<Resolved> resolved;
  std::size_t mainFamily = 0;  // resolved[0, mainFamily) came from the first lookup
};

bool hostHasIpv6(const ServerCheckOptions& options) {
  auto addresses = options.localAddresses();
  return addresses && std::any_of(addresses->begin(), addresses->end(), isRoutableIpv6);
}

// The second lookup, of IPv6 addresses: the listed names and the IPv6-only ones, each address
// the first lookup did not already give (`main`, as it stands when the name settles).
ServerListOptions ipv6ListOf(const ServerCheckOptions& options, const std::vector<Resolved>& main) {
  ServerListOptions v6 = options;
  v6.servers.insert(v6.servers.end(), options.ipv6Servers.begin(), options.ipv6Servers.end());
  v6.lookup = options.lookupV6;
  v6.nat64.hasRoute = [](const IpAddress&) { return true; };  // the first lookup's, through NAT64
  v6.ipv6Lookups = true;
  v6.accept = [&main](const Endpoint& e) {
    if (e.address.isV4() || e.address.isV4Mapped())
      return false;
    return std::none_of(main.begin(), main.end(),
                        [&e](const Resolved& r) { return r.endpoint == e; });
  };
  return v6;
}

// A socket for the engine, bound where the server's family is sent from.
Result<std::size_t> addSocket(TransactionEngine& engine, const Endpoint& bindTo,
                              const std::string& localAddress) {
  auto socket = UdpSocket::bind(bindTo);
  if (!socket)
    return socket.error().within("listen udp " + localAddress);
  return engine.addSocket(std::move(socket).value());
}

// The binding request to each of server i's addresses at once, so a dead first address costs
// nothing; the first to answer is the one tested: its two change requests only once it names the
// other address, and for a name of several addresses the redirect probe, within the same window.
void askBinding(TransactionEngine& engine, const Resolved& r, Pending& p, RedirectProbe& redirect) {
  const std::vector<Endpoint> addresses = addressesOf(r);
  const bool several = addresses.size() > 1;
  for (std::size_t k = 0; k < addresses.size(); ++k) {
    const auto answered = [&engine, &r, &p, &probe = redirect, several, k, to = addresses[k]](
                              Id, const Arrival& arrival) {
      if (p.answered)
        return;
      p.answered = k;
      if (several) {
        probe.server = to;
        startRedirectProbe(engine, probe);
      }
      if (!arrival.alternate)
        return;
      // A change the other address cannot show is not asked for.
      if (!cannotShow(to, *arrival.alternate, true))
        p.changeIp = engine.request(p.socket, to, true, false, r.name);
      if (!cannotShow(to, *arrival.alternate, false))
        p.changePort = engine.request(p.socket, to, false, true, r.name);
    };
    p.bindings.push_back(engine.request(p.socket, addresses[k], false, false, r.name, answered));
  }
}

// The results in the order the names were listed, each name's IPv6 result beside it, then the
// IPv6-only names'. A name whose address an earlier name already gave shows that check under its
// own name and says so; the same name listed again is one server and shows once; a name that did
// not resolve says why.
std::vector<ServerCheck> inListedOrder(const ServerCheckOptions& options,
                                       const AddressesToCheck& addresses,
                                       const std::function<ServerCheck(std::size_t)>& checkOf) {
  std::vector<ServerCheck> out;
  const auto addIpv6Of = [&](const std::string& name) {
    for (std::size_t i = addresses.mainFamily; i < addresses.resolved.size(); ++i) {
      if (addresses.resolved[i].name == name)
        out.push_back(checkOf(i));
    }
  };
  const auto mainBegin = addresses.resolved.begin();
  const auto mainEnd = mainBegin + static_cast<std::ptrdiff_t>(addresses.mainFamily);
  std::vector<bool> shown(addresses.mainFamily, false);
  for (const NameResolution& listed : addresses.listed) {
    const auto first =
        !listed.endpoint ? mainEnd : std::find_if(mainBegin, mainEnd, [&](const Resolved& r) {
          return r.endpoint == *listed.endpoint;
        });
    if (first == mainEnd) {
      ServerCheck check;
      check.name = listed.name;
      check.notes.push_back(
          listed.endpoint
              ? Message(MessageId::NoteNotOfFamily, {listed.endpoint->text()})
              : Message(MessageId::NoteCannotResolve, {listed.endpoint.error().message()}));
      out.push_back(std::move(check));
    } else if (const auto i = static_cast<std::size_t>(first - mainBegin);
               first->name == listed.name) {
      if (shown[i])
        continue;
      shown[i] = true;
      out.push_back(checkOf(i));
    } else {
      ServerCheck check = checkOf(i);
      check.name = listed.name;
      check.notes.push_back(
          Message(MessageId::NoteSameAddressAs, {first->name, first->endpoint.text()}));
      out.push_back(std::move(check));
    }
    addIpv6Of(listed.name);
  }
  for (const std::string& name : options.ipv6Servers) {
    if (std::find(options.servers.begin(), options.servers.end(), name) == options.servers.end())
      addIpv6Of(name);
  }
  return out;
}

// The servers asked so far, each the moment its name resolved, on a socket of its own beside
// its redirect probe; deques, since the engine's callbacks hold on to each.
class Asking {
 public:
  Asking(TransactionEngine& engine, const ServerCheckOptions& options, const Endpoint& local)
      : engine_(engine), options_(options), local_(local) {}

  // Asks each server of `lookups` that has settled since; `main` says which lookup it is.
  Error askSettled(NameLookups& lookups, const ServerListOptions& list, Deadline end, bool main) {
    for (const std::size_t i : takeSettledServers(lookups, end, list)) {
      std::vector<Resolved>& family = main ? main_ : ipv6_;
      auto r = admitServer(list, lookups.entry(i), family);
      if (!r)
        continue;
      family.push_back(*r);
      if (Error e = ask(std::move(*r), main); e.failed())
        return e;
    }
    return Error();
  }
  const std::vector<Resolved>& main() const { return main_; }

  // What the listing needs: the main family's servers first, then the IPv6 ones. Names resolve
  // in any order, so an address two names share stands under the one listed first.
  AddressesToCheck addresses(std::vector<NameResolution> listed) {
    AddressesToCheck out;
    out.listed = std::move(listed);
    slots_.clear();
    for (const bool main : {true, false}) {
      for (std::size_t i = 0; i < resolved_.size(); ++i) {
        if (main_flags_[i] != main)
          continue;
        Resolved r = resolved_[i];
        const auto first = std::find_if(
            out.listed.begin(), out.listed.end(),
            [&r](const NameResolution& n) { return n.endpoint && *n.endpoint == r.endpoint; });
        if (main && first != out.listed.end())
          r.name = first->name;
        out.resolved.push_back(std::move(r));
        slots_.push_back(i);
      }
      if (main)
        out.mainFamily = out.resolved.size();
    }
    return out;
  }
  // The check of addresses().resolved[k], under the name that entry gives.
  ServerCheck checkOf(std::size_t k, const std::string& name) const {
    const std::size_t i = slots_[k];
    ServerCheck check = assess(resolved_[i], pending_[i], engine_);
    check.name = name;
    if (check.reachable) {
      const RedirectSupport redirect = assessRedirectProbe(engine_, redirects_[i]);
      check.responsePort = redirect.port;
      check.responseAddress = redirect.address;
      check.notes.insert(check.notes.end(), redirect.notes.begin(), redirect.notes.end());
    }
    return check;
  }

 private:
  Error ask(Resolved r, bool main) {
    const Endpoint bindTo = main ? Endpoint{local_.address, 0} : Endpoint{IpAddress::v6({}), 0};
    auto socket = addSocket(engine_, bindTo, options_.localAddress);
    if (!socket)
      return socket.error();
    Pending& p = pending_.emplace_back();
    p.socket = *socket;
    // Beside it, on two sockets of its own: will it answer elsewhere (RESPONSE-PORT/-ADDRESS)?
    // A name of several addresses is probed at the one that answers, once one has.
    RedirectProbe& probe = redirects_.emplace_back();
    probe.name = r.name;
    probe.server = r.endpoint;
    const Error e = r.later.empty()
                        ? openRedirectProbe(engine_, probe, bindTo, options_.localAddress)
                        : addRedirectSockets(engine_, probe, bindTo, options_.localAddress);
    if (e.failed())
      return e;
    main_flags_.push_back(main);
    askBinding(engine_, resolved_.emplace_back(std::move(r)), p, probe);
    return Error();
  }

  TransactionEngine& engine_;
  const ServerCheckOptions& options_;
  Endpoint local_;
  std::vector<Resolved> main_, ipv6_;  // admitted so far, for each family's lookup
  std::deque<Resolved> resolved_;
  std::deque<Pending> pending_;
  std::deque<RedirectProbe> redirects_;
  std::vector<bool> main_flags_;
  std::vector<std::size_t> slots_;  // addresses().resolved[k] is resolved_[slots_[k]]
};

}  // namespace

ServerChecks checkServers(const ServerCheckOptions& options) {
  ServerChecks checks;
  const auto fail = [&checks](RunOutcome outcome, const Error& e) {
    checks.failure = modeFailure(outcome, e);
    return checks;
  };
  auto local = resolveUdpEndpoint(options.localAddress);
  if (!local)
    return fail(RunOutcome::LocalAddressFailed, local.error());

  // Through a proxy, a relay for each socket a listed server gets (its own and its redirect
  // probe's two), opened side by side before the window: one after another inside it, a slow
  // path spent the window before a request left.
  const PreparedRelays relays = prepareRelays((1 + kRedirectProbeSockets) * options.servers.size(),
                                              windowFrom(Clock::now(), options.window));
  // One window for all of it, the lookups too: a server is asked the moment its name resolves,
  // and the change requests that follow an answer get what is left, so neither a silent name nor
  // a silent server costs the check more than the window the user gave.
  const Deadline end = windowFrom(Clock::now(), options.window);
  Pacer pacer;
  TransactionEngine engine(end, pacer, &options.trace);
  Asking asking(engine, options, *local);
  NameLookups v4(options.servers, options.lookup);
  const ServerListOptions v6List = ipv6ListOf(options, asking.main());
  std::optional<NameLookups> v6;
  if (hostHasIpv6(options))
    v6.emplace(v6List.servers, v6List.lookup);
  Error failed;
  std::function<void()> poll = [&] {
    if (!failed.failed())
      failed = asking.askSettled(v4, options, end, true);
    if (v6 && !failed.failed())
      failed = asking.askSettled(*v6, v6List, end, false);
    const Deadline now = Clock::now();
    const bool waiting = !v4.allSettled() || (v6 && !v6->allSettled());
    if (waiting && !failed.failed() && now < end)
      engine.schedule(std::min(now + kLookupPoll, end), poll);
  };
  poll();
  if (!failed.failed())
    failed = engine.run();
  if (failed.failed())
    return fail(RunOutcome::SocketFailed, failed);

  const AddressesToCheck addresses = asking.addresses(finishServerLookups(v4, options, end));
  if (v6)
    finishServerLookups(*v6, v6List, end);
  checks.servers = inListedOrder(options, addresses, [&](std::size_t i) {
    return asking.checkOf(i, addresses.resolved[i].name);
  });
  const bool anyReachable = std::any_of(checks.servers.begin(), checks.servers.end(),
                                        [](const ServerCheck& c) { return c.reachable; });
  if (!anyReachable)
    checks.noServer =
        explainNoServer(addresses.listed, routesOut(addresses.listed), options.window);
  return checks;
}

}  // namespace zelvo
