// errqueue.h uses struct timespec without including its header.
#include <time.h>

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "detect/net/hop_probe.h"
#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

namespace {

using platform::OwnedSocket;
using platform::systemError;

// One report from the error queue, if it is an ICMP one about our datagram.
std::optional<HopReport> readReport(int fd) {
  std::array<std::uint8_t, 64> payload{};
  std::array<char, 512> control{};
  sockaddr_in peer{};
  iovec io{payload.data(), payload.size()};
  msghdr message{};
  message.msg_name = &peer;
  message.msg_namelen = sizeof peer;
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
    return std::nullopt;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
      continue;
    sock_extended_err error{};
    std::memcpy(&error, CMSG_DATA(c), sizeof error);
    if (error.ee_origin != SO_EE_ORIGIN_ICMP)
      continue;
    // The offender's address follows the record inside the same control message.
    sockaddr_in offender{};
    std::memcpy(&offender, CMSG_DATA(c) + sizeof error, sizeof offender);
    if (offender.sin_family != AF_INET)
      continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, &offender, sizeof offender);
    constexpr std::uint8_t kTimeExceeded = 11;
    return HopReport{
        error.ee_type == kTimeExceeded ? HopReport::Kind::TimeExceeded : HopReport::Kind::Reached,
        fromSocketAddress(storage).address};
  }
  return std::nullopt;
}

// Whether a datagram carries the probe's transaction ID where a STUN answer does (bytes 8 to 20):
// an answer from anywhere else, or a stray datagram to the port, is no proof of the path.
bool answersProbe(std::span<const std::uint8_t> datagram, const StunRequest& request) {
  const TransactionId id = request.transactionId();
  return datagram.size() >= 20 && std::equal(id.begin(), id.end(), datagram.begin() + 8);
}

}  // namespace

Result<HopReport> probeHop(const Endpoint& destination, int ttl, Deadline deadline,
                           const std::function<void()>& onFirstSent, const StopSignal* stop) {
  FirstSentNotice firstSent(onFirstSent);
  const Endpoint plain{destination.address.unmapped(), destination.port};
  if (!plain.address.isV4())
    return Error("the hop probe is IPv4 only");
  OwnedSocket fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0)
    return systemError("socket");
  const int on = 1;
  if (setsockopt(fd.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0 ||
      setsockopt(fd.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
    return systemError("setsockopt");
  }
  const SocketAddress to = toSocketAddress(plain, false);
  // A Binding Request: a server fewer than `ttl` hops away answers it, which ends the probe with
  // "reached" where nothing else would ever come back. A fixed ID if no random one is to be had.
  StunRequest request;
  request.setType(kStunBindingRequest);
  (void)request.newTransactionId();
  const std::span<const std::uint8_t> probe = request.raw();
  const std::vector<Deadline> sendTimes = hopProbeSendTimes(Clock::now(), deadline);
  std::size_t sent = 0;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline)
      return Error("no icmp report", ErrorKind::TimedOut);
    if (stopRaised(stop))
      return Error("not waited for");
    if (sent < sendTimes.size() && now >= sendTimes[sent]) {
      // A failed send carries its ICMP report in the error queue as well; it is read below.
      (void)::sendto(fd.get(), probe.data(), probe.size(), 0, to.get(), to.length);
      if (++sent == 1)
        firstSent();
    }
    const auto until =
        nextSlice(sent < sendTimes.size() ? std::min(deadline, sendTimes[sent]) : deadline, stop);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    pollfd p{fd.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, wait.count())));
    if (ready < 0 && errno != EINTR)
      return systemError("poll");
    if (ready > 0 && (p.revents & POLLERR) != 0) {
      if (auto report = readReport(fd.get()))
        return *report;
    } else if (ready > 0 && (p.revents & POLLIN) != 0) {
      // An answer from the destination itself: the path is shorter than `ttl`. Whatever else
      // reaches the port proves nothing of the path.
      std::array<std::uint8_t, 64> discard{};
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = ::recvfrom(fd.get(), discard.data(), discard.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n >= 20 && fromSocketAddress(from) == plain &&
          answersProbe(std::span(discard.data(), static_cast<std::size_t>(n)), request))
        return HopReport{HopReport::Kind::Reached, plain.address};
    }
  }
}
}  // namespace zelvo
