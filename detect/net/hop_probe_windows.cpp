#include "detect/net/socket_headers.h"
// The IP Helper headers need the Winsock types first.
#include <iphlpapi.h>
// icmpapi.h needs the IP Helper types first.
#include <icmpapi.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "detect/base/system_error.h"
#include "detect/net/hop_probe.h"

namespace zelvo {

Result<HopReport> probeHop(const Endpoint& destination, int ttl, Deadline deadline,
                           const std::function<void()>& onFirstSent, const StopSignal* stop) {
  // The copy leaves inside the call that waits for its answer, so this is said just before it.
  FirstSentNotice firstSent(onFirstSent);
  const IpAddress address = destination.address.unmapped();
  if (!address.isV4())
    return Error("the hop probe is IPv4 only");
  HANDLE icmp = IcmpCreateFile();
  if (icmp == INVALID_HANDLE_VALUE)
    return Error("IcmpCreateFile: " + systemErrorText(static_cast<int>(GetLastError())));
  struct Close {
    HANDLE h;
    ~Close() { IcmpCloseHandle(h); }
  } close{icmp};

  IPAddr to = 0;
  std::memcpy(&to, address.bytes().data(), 4);
  IP_OPTION_INFORMATION options{};
  options.Ttl = static_cast<UCHAR>(std::clamp(ttl, 1, 255));
  std::array<char, 8> payload{};
  std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + payload.size() + 8 + 64);
  const std::vector<Deadline> sendTimes = hopProbeSendTimes(Clock::now(), deadline);
  for (std::size_t i = 0; i < sendTimes.size(); ++i) {
    if (stopRaised(stop))
      return Error("not waited for");
    const Deadline until = i + 1 < sendTimes.size() ? sendTimes[i + 1] : deadline;
    const auto wait = std::chrono::floor<std::chrono::milliseconds>(until - Clock::now()).count();
    if (wait <= 0)
      continue;
    if (i == 0)
      firstSent();
    // The call waits itself, so each copy waits only until the next one is due.
    const DWORD count = IcmpSendEcho2(icmp, nullptr, nullptr, nullptr, to, payload.data(),
                                      static_cast<WORD>(payload.size()), &options, reply.data(),
                                      static_cast<DWORD>(reply.size()), static_cast<DWORD>(wait));
    // Some Windows versions return 0 for an expired datagram yet fill in the reply.
    if (count == 0 && GetLastError() != IP_TTL_EXPIRED_TRANSIT)
      continue;
    ICMP_ECHO_REPLY echo{};
    std::memcpy(&echo, reply.data(), sizeof echo);
    const auto* from = reinterpret_cast<const std::uint8_t*>(&echo.Address);
    const IpAddress sender = IpAddress::v4({from[0], from[1], from[2], from[3]});
    if (echo.Status == IP_TTL_EXPIRED_TRANSIT)
      return HopReport{HopReport::Kind::TimeExceeded, sender};
    return HopReport{HopReport::Kind::Reached, sender};
  }
  return Error("no icmp report", ErrorKind::TimedOut);
}

}  // namespace zelvo
