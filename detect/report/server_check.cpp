#include "detect/report/server_check.h"

#include <algorithm>
#include <deque>

#include "detect/engine/redirect_check.h"
#include "detect/engine/transaction_engine.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

using Id = TransactionEngine::Id;

// What was sent to one server, on its own socket.
struct Pending {
  std::size_t socket = 0;
  Id binding = 0;
  std::optional<Id> changeIp, changePort;
};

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

ServerCheck assess(const Resolved& r, const Pending& p, const TransactionEngine& engine) {
  ServerCheck check;
  check.name = r.name;
  check.endpoint = r.endpoint;
  const TransactionState& binding = engine.state(p.binding);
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

}  // namespace

ServerChecks checkServers(const ReportOptions& options) {
  ServerChecks checks;
  auto local = resolveUdpEndpoint(options.localAddress);
  if (!local) {
    checks.failed = RunOutcome::LocalAddressFailed;
    checks.problem = local.error().message();
    return checks;
  }
  std::vector<Resolved> resolved = resolveServers(options);
  const std::size_t mainFamily = resolved.size();
  // A host with IPv6 checks each server's IPv6 address too, where the first lookup gave another.
  bool hostHasIpv6 = false;
  if (auto addresses = options.localAddresses())
    hostHasIpv6 = std::any_of(addresses->begin(), addresses->end(), isRoutableIpv6);
  std::vector<std::string> v6Names = options.servers;
  v6Names.insert(v6Names.end(), options.ipv6Servers.begin(), options.ipv6Servers.end());
  if (hostHasIpv6) {
    ServerListOptions v6 = options;
    v6.servers = v6Names;
    v6.lookup = options.lookupV6;
    v6.accept = [&resolved, mainFamily](const Endpoint& e) {
      if (e.address.isV4() || e.address.isV4Mapped())
        return false;
      for (std::size_t i = 0; i < mainFamily; ++i) {
        if (resolved[i].endpoint == e)
          return false;
      }
      return true;
    };
    for (Resolved& r : resolveServers(v6))
      resolved.push_back(std::move(r));
  }
  const Endpoint anyIpv6{IpAddress::v6({}), 0};
  Pacer pacer;
  // A binding request first; its two change requests only once it names the other address, so
  // the whole check takes two windows at most.
  const Deadline start = Clock::now();
  TransactionEngine engine(windowFrom(windowFrom(start, options.window), options.window), pacer,
                           &options.trace);
  std::vector<Pending> pending(resolved.size());
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    auto socket = UdpSocket::bind(i < mainFamily ? Endpoint{local->address, 0} : anyIpv6);
    if (!socket) {
      checks.failed = RunOutcome::SocketFailed;
      checks.problem = socket.error().within("listen udp " + options.localAddress).message();
      return checks;
    }
    pending[i].socket = engine.addSocket(std::move(socket).value());
  }
  // Beside it, on two sockets of its own: will it answer elsewhere (RESPONSE-PORT/-ADDRESS)?
  std::deque<RedirectProbe> redirects;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    RedirectProbe& probe = redirects.emplace_back();
    probe.name = resolved[i].name;
    probe.server = resolved[i].endpoint;
    for (std::size_t* s : {&probe.target, &probe.asker}) {
      auto socket = UdpSocket::bind(i < mainFamily ? Endpoint{local->address, 0} : anyIpv6);
      if (!socket) {
        checks.failed = RunOutcome::SocketFailed;
        checks.problem = socket.error().within("listen udp " + options.localAddress).message();
        return checks;
      }
      *s = engine.addSocket(std::move(socket).value());
    }
    startRedirectProbe(engine, probe);
  }
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const Resolved& r = resolved[i];
    pending[i].binding = engine.request(
        pending[i].socket, r.endpoint, false, false, r.name, [&, i](Id, const Arrival& arrival) {
          if (!arrival.alternate)
            return;
          // A change the other address cannot show is not asked for.
          const Resolved& server = resolved[i];
          if (!cannotShow(server.endpoint, *arrival.alternate, true))
            pending[i].changeIp =
                engine.request(pending[i].socket, server.endpoint, true, false, server.name);
          if (!cannotShow(server.endpoint, *arrival.alternate, false))
            pending[i].changePort =
                engine.request(pending[i].socket, server.endpoint, false, true, server.name);
        });
  }
  if (Error e = engine.run()) {
    checks.failed = RunOutcome::SocketFailed;
    checks.problem = e.message();
    return checks;
  }

  const auto checkOf = [&](std::size_t i) {
    ServerCheck check = assess(resolved[i], pending[i], engine);
    if (check.reachable) {
      const RedirectSupport redirect = assessRedirectProbe(engine, redirects[i]);
      check.responsePort = redirect.port;
      check.responseAddress = redirect.address;
      check.notes.insert(check.notes.end(), redirect.notes.begin(), redirect.notes.end());
    }
    return check;
  };
  // Each name's result, then its IPv6 one, beside it.
  const auto addIpv6Of = [&](const std::string& name) {
    for (std::size_t i = mainFamily; i < resolved.size(); ++i) {
      if (resolved[i].name == name)
        checks.servers.push_back(checkOf(i));
    }
  };
  std::size_t next = 0;
  for (const std::string& name : options.servers) {
    if (next < mainFamily && resolved[next].name == name) {
      checks.servers.push_back(checkOf(next));
      ++next;
    } else {
      ServerCheck check;
      check.name = name;
      check.notes.push_back(Message(MessageId::NoteUnresolved));
      checks.servers.push_back(std::move(check));
    }
    addIpv6Of(name);
  }
  for (const std::string& name : options.ipv6Servers) {
    if (std::find(options.servers.begin(), options.servers.end(), name) == options.servers.end())
      addIpv6Of(name);
  }
  return checks;
}

}  // namespace zelvo
