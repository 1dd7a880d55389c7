#include "detect/ipv6/host_families.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "detect/base/detached_thread.h"

namespace zelvo {

bool isClatAddress(const IpAddress& address) {
  const IpAddress a = address.unmapped();
  if (!a.isV4())
    return false;
  const auto b = a.bytes();
  return b[0] == 192 && b[1] == 0 && b[2] == 0 && b[3] < 8;
}

bool isRoutableIpv4(const IpAddress& address) {
  const IpAddress a = address.unmapped();
  if (!a.isV4() || a.isUnspecified())
    return false;
  const auto b = a.bytes();
  const bool linkLocal = b[0] == 169 && b[1] == 254;  // RFC 3927, never routed
  return b[0] != 127 && !linkLocal && !isClatAddress(a);
}

Nat64Finding nat64FindingFrom(const Result<std::vector<IpAddress>>& answer) {
  Nat64Finding finding;
  if (!answer) {
    // "No such name" and "no AAAA" are answers too: the resolver synthesized nothing.
    finding.answered = true;
    finding.reason = Message(MessageId::Nat64NoSynthesis, {answer.error().message()});
    return finding;
  }
  finding.answered = true;
  finding.prefix = nat64PrefixFrom(*answer);
  if (!finding.prefix)
    finding.reason = Message(MessageId::Nat64NotSynthesized);
  return finding;
}

namespace {

struct Shared {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<std::vector<IpAddress>>> answer;
};

}  // namespace

Nat64Finding discoverNat64(Deadline deadline, const Ipv6Lookup& lookup) {
  auto shared = std::make_shared<Shared>();
  const Error noThread = startDetachedThread([shared, lookup] {
    auto answer = lookup(kIpv4OnlyName);
    const std::lock_guard lock(shared->mutex);
    shared->answer = std::move(answer);
    shared->done.notify_all();
  });
  if (noThread.failed()) {
    Nat64Finding finding;
    finding.reason = Message(MessageId::Nat64NotAsked, {noThread.message()});
    return finding;
  }
  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_until(lock, deadline, [&] { return shared->answer.has_value(); })) {
    Nat64Finding finding;
    finding.reason = Message(MessageId::Nat64TimedOut);
    return finding;
  }
  return nat64FindingFrom(*shared->answer);
}

HostFamilies hostFamiliesOf(const std::vector<IpAddress>& addresses,
                            const Result<IpAddress>& ipv4Source) {
  HostFamilies host;
  for (const IpAddress& a : addresses) {
    host.ipv6 = host.ipv6 || isRoutableIpv6(a);
    host.clatAddress = host.clatAddress || isClatAddress(a);
  }
  host.ipv4 = ipv4Source.ok() && isRoutableIpv4(*ipv4Source);
  return host;
}

std::optional<bool> clatFrom(const HostFamilies& host, const Nat64Finding& nat64) {
  if (!host.clatAddress)
    return false;
  if (nat64.prefix)
    return true;
  if (!nat64.answered)
    return std::nullopt;
  return false;
}

}  // namespace zelvo
