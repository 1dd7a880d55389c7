// Who stands a given number of hops away on the path to a destination: one UDP datagram leaves
// with a small time-to-live, and the router where it expires says so with an ICMP time-exceeded
// message from its own address. Behind a home router, the hop right after it tells whether the
// provider hands out carrier-grade NAT space (100.64.0.0/10).
//
// Linux reads the ICMP report from the socket's error queue (IP_RECVERR), without a raw socket or
// privileges: hop_probe_linux.cpp. Windows offers no error queue on UDP sockets; its honest
// equivalent is an ICMP echo with the same time-to-live through IcmpSendEcho2, which also needs no
// privileges: hop_probe_windows.cpp.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/base/stop_signal.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

struct HopReport {
  enum class Kind {
    TimeExceeded,  // `from` is the router at that distance
    Reached,       // the destination (or a router before it) refused the datagram: no hop there
  };
  Kind kind = Kind::TimeExceeded;
  IpAddress from;
};

// A router rate-limits the ICMP errors it sends one host, Linux by default to one a second
// (net.ipv4.icmp_ratelimit) after a small burst, and the run's own probes to closed ports and to
// the public address draw such errors from the provider's NAT too. Each copy of the probe leaves
// past that second, so one of them finds the allowance refilled.
inline constexpr std::chrono::milliseconds kHopProbeSpacing{1100};

// When the copies of the probe leave: the first at `first`, then one each kHopProbeSpacing, the
// last before `deadline`.
std::vector<Deadline> hopProbeSendTimes(Deadline first, Deadline deadline);

// Sends the probe toward `destination` with time-to-live `ttl` at hopProbeSendTimes and returns
// the first ICMP report. Silence until `deadline` is an error ("no icmp report"). `onFirstSent`,
// if given, is called once the first copy has left (or the probe could not be sent at all), so a
// caller can hold back what would spend the router's ICMP allowance until then.
// `stop`, when given and raised, ends the probe early (on Windows, once the copy under way has
// waited its time out).
Result<HopReport> probeHop(const Endpoint& destination, int ttl, Deadline deadline,
                           const std::function<void()>& onFirstSent = {},
                           const StopSignal* stop = nullptr);

// Calls `onFirstSent` once: when the first copy leaves, or else when the probe ends however it
// ends, so that what waits for the first copy always goes on. Both platforms' probes use it.
class FirstSentNotice {
 public:
  explicit FirstSentNotice(const std::function<void()>& call) : call_(call) {}
  FirstSentNotice(const FirstSentNotice&) = delete;
  FirstSentNotice& operator=(const FirstSentNotice&) = delete;
  ~FirstSentNotice() { (*this)(); }
  void operator()() {
    if (call_ && !said_)
      call_();
    said_ = true;
  }

 private:
  const std::function<void()>& call_;
  bool said_ = false;
};

}  // namespace zelvo
