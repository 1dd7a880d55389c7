/*
 * Turns names into endpoints, with the blocking resolver calls kept off the caller's thread.
 * NameLookups settles literals in its constructor and starts a detached thread for each other
 * name; the threads store their answers in a shared, locked Answers, and takeSettled() moves them
 * into the caller's own list. resolveNames() runs that sequence once: start, wait, finish. The
 * functions below it are the lookups themselves, which split off the port, ask getaddrinfo for
 * addresses, and filter and order them.
 */
#include "detect/net/name_resolution.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "detect/base/detached_thread.h"
#include "detect/base/host_port.h"
#include "detect/net/address_choice.h"
#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

// For error texts only: a string that does not split is shown whole.
std::string hostOf(const std::string& hostPort) {
  auto split = splitHostPort(hostPort);
  return split ? split->host : hostPort;
}

// The first address is the one to send to, the rest wait their turn; a lookup that answered with
// no address at all answered no.
void takeAnswer(NameResolution& resolution, const Result<std::vector<Endpoint>>& answer) {
  // `later` is filled only on success, so a failed name has nothing further to try.
  if (!answer) {
    resolution.endpoint = answer.error();
  } else if (answer->empty()) {
    resolution.endpoint = Error("lookup " + hostOf(resolution.name) + ": no address");
  } else {
    resolution.endpoint = answer->front();
    resolution.later.assign(answer->begin() + 1, answer->end());
  }
}

}  // namespace

// The mutex guards both `byIndex` and `count`. An empty optional means no answer yet, which is
// different from an answer holding an error.
struct NameLookups::Answers {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::optional<Result<std::vector<Endpoint>>>> byIndex;
  std::size_t count = 0;
};

NameLookups::NameLookups(const std::vector<std::string>& names, const NameLookup& lookup)
    : answers_(std::make_shared<Answers>()),
      resolved_(names.size()),
      running_(names.size(), false),
      taken_(names.size(), false) {
  // Sized before any thread starts: each thread writes its own slot, and a later resize would move
  // the slots under it.
  answers_->byIndex.resize(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    resolved_[i].name = names[i];
    // An address needs no lookup, so no busy or silent resolver can make it time out.
    if (auto literal = numericUdpEndpoint(names[i])) {
      resolved_[i].endpoint = *literal;
      continue;
    }
    // Everything is captured by value, `lookup` and the name included, because the thread may
    // outlive this object and the caller's arguments.
    const Error noThread = startDetachedThread([answers = answers_, lookup, name = names[i], i] {
      // Run before the lock is taken, so one slow name blocks neither the other threads nor the
      // caller.
      Result<std::vector<Endpoint>> answer = lookup(name);
      const std::lock_guard lock(answers->mutex);
      answers->byIndex[i] = std::move(answer);
      ++answers->count;
      answers->arrived.notify_all();
    });
    if (noThread.failed()) {
      // Looking it up here instead could block past the deadline.
      resolved_[i].endpoint = Error("lookup " + hostOf(names[i]) +
                                    ": no thread to look it up on (" + noThread.message() + ")");
      continue;
    }
    // Set only once a thread exists. A literal or a failed start keeps false here, which
    // takeSettled() reads as settled already.
    running_[i] = true;
    ++started_;
  }
}

// Compares with the threads started, not the names listed: three names of which one is a literal
// wait for two answers, and a list of literals returns true at once.
bool NameLookups::wait(Deadline until) {
  std::unique_lock lock(answers_->mutex);
  return answers_->arrived.wait_until(lock, until, [&] { return answers_->count == started_; });
}

std::vector<std::size_t> NameLookups::takeSettled() {
  std::vector<std::size_t> settled;
  const std::lock_guard lock(answers_->mutex);
  for (std::size_t i = 0; i < resolved_.size(); ++i) {
    // Skips what was handed out before and what is still unanswered. With a literal, a silent name
    // and an answered one, the first call gives 0 and 2; a later call gives 1 once its answer is
    // in.
    if (taken_[i] || (running_[i] && !answers_->byIndex[i]))
      continue;
    if (running_[i])
      takeAnswer(resolved_[i], *answers_->byIndex[i]);
    taken_[i] = true;
    settled.push_back(i);
  }
  return settled;
}

// Takes in the last answers first, so that only names without one at this moment are marked as
// timed out.
std::vector<NameResolution> NameLookups::finish() {
  takeSettled();
  for (std::size_t i = 0; i < resolved_.size(); ++i) {
    if (!taken_[i])
      resolved_[i].endpoint =
          Error("lookup " + hostOf(resolved_[i].name) + ": name resolution timed out",
                ErrorKind::TimedOut);
  }
  return resolved_;
}

std::vector<NameResolution> resolveNames(const std::vector<std::string>& names, Deadline deadline,
                                         const NameLookup& lookup) {
  NameLookups lookups(names, lookup);
  lookups.wait(deadline);
  return lookups.finish();
}

namespace {

// Every address the resolver answers for `host`, in its order, of `family` (AF_UNSPEC: both).
Result<std::vector<IpAddress>> lookupAddresses(const std::string& host, int family) {
  // On Windows getaddrinfo fails until Winsock has been started.
  platform::startSockets();
  addrinfo hints{};
  hints.ai_family = family;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* list = nullptr;
  const int status = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (status != 0)
    return Error("lookup " + host + ": " + platform::resolverErrorText(status));
  std::vector<IpAddress> addresses;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
      continue;
    sockaddr_storage storage{};
    // Bounded by both sizes, so neither the resolver's entry nor the storage is overrun.
    std::memcpy(&storage, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof storage));
    addresses.push_back(fromSocketAddress(storage).address);
  }
  freeaddrinfo(list);
  if (addresses.empty())
    return Error("lookup " + host + ": no address");
  return addresses;
}

}  // namespace

Result<std::vector<Endpoint>> resolveUdpEndpoints(const std::string& hostPort) {
  auto split = splitHostPort(hostPort);
  if (!split)
    return split.error();
  if (split->host.empty())
    return Error("address " + hostPort + ": missing host");
  auto addresses = lookupAddresses(split->host, AF_UNSPEC);
  if (!addresses)
    return addresses.error();
  const std::uint16_t port = split->port;
  // Asks the routing table for a source address toward the candidate; having one counts as a
  // route.
  const auto hasRoute = [port](const IpAddress& address) {
    return localAddressToward(Endpoint{address, port}).ok();
  };
  auto chosen = chooseSendableAddress(*addresses, hasRoute);
  if (!chosen)
    return Error("lookup " + split->host + ": no address");
  std::vector<Endpoint> endpoints{Endpoint{*chosen, port}};
  // Adds the rest of the chosen family and drops repeats, the chosen one included. If A is chosen
  // from an IPv6 address, A, B and A again, the result is A, B.
  for (const IpAddress& a : *addresses) {
    const Endpoint e{a, port};
    if (a.isV4() == chosen->isV4() &&
        std::find(endpoints.begin(), endpoints.end(), e) == endpoints.end())
      endpoints.push_back(e);
  }
  return endpoints;
}

Result<Endpoint> resolveUdpEndpoint(const std::string& hostPort) {
  auto endpoints = resolveUdpEndpoints(hostPort);
  if (!endpoints)
    return endpoints.error();
  return endpoints->front();
}

Result<std::vector<Endpoint>> resolveUdpEndpointsV6(const std::string& hostPort) {
  auto split = splitHostPort(hostPort);
  if (!split)
    return split.error();
  if (split->host.empty())
    return Error("address " + hostPort + ": missing host");
  // Read before any lookup, so that an IPv4 literal gets the plain answer below, not a resolver
  // error.
  if (auto literal = numericUdpEndpoint(hostPort)) {
    // Unmapped first, so an IPv4-mapped literal is refused like a plain IPv4 one.
    if (literal->address.unmapped().isV4())
      return Error("address " + split->host + ": no IPv6 address");
    return std::vector<Endpoint>{*literal};
  }
  auto addresses = lookupAddresses(split->host, AF_INET6);
  if (!addresses)
    return addresses.error();
  std::vector<Endpoint> endpoints;
  for (const IpAddress& a : *addresses) {
    if (!a.isV4Mapped() && !a.isV4())
      endpoints.push_back(Endpoint{a, split->port});
  }
  if (endpoints.empty())
    return Error("lookup " + split->host + ": no IPv6 address");
  return endpoints;
}

// Takes a bare host without a port, and unlike resolveUdpEndpointsV6 does not filter out
// IPv4-mapped answers.
Result<std::vector<IpAddress>> resolveIpv6Addresses(const std::string& host) {
  return lookupAddresses(host, AF_INET6);
}

std::optional<Endpoint> numericUdpEndpoint(const std::string& hostPort) {
  platform::startSockets();
  auto split = splitHostPort(hostPort);
  if (!split || split->host.empty())
    return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  // With this flag getaddrinfo fails on a name instead of looking it up.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  if (getaddrinfo(split->host.c_str(), nullptr, &hints, &list) != 0)
    return std::nullopt;
  std::optional<Endpoint> result;
  if (list != nullptr) {
    sockaddr_storage storage{};
    std::memcpy(&storage, list->ai_addr, std::min<std::size_t>(list->ai_addrlen, sizeof storage));
    result = fromSocketAddress(storage);
    // getaddrinfo was given no service, so the port has to come from the text.
    result->port = split->port;
  }
  freeaddrinfo(list);
  return result;
}

}  // namespace zelvo
