#include "detect/router/port_control_client.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>

#include "detect/router/port_control_codec.h"

namespace zelvo {

namespace {

// Sends `request` up to three times (at 0, 250 and 750 ms) and hands every datagram from the
// router to `accept` until it takes one. Datagrams from anyone else are not answers.
Error exchange(const Endpoint& router, std::span<const std::uint8_t> request, Deadline deadline,
               const StopSignal* stop,
               const std::function<bool(std::span<const std::uint8_t>)>& accept) {
  auto socket = UdpSocket::bindLocal({IpAddress::v4({0, 0, 0, 0}), 0});
  if (!socket)
    return socket.error();
  std::array<std::uint8_t, 1100> buffer{};
  auto interval = std::chrono::milliseconds(250);
  for (int attempt = 0; attempt < 3 && Clock::now() < deadline && !stopRaised(stop); ++attempt) {
    const Deadline until = attempt == 2 ? deadline : std::min(deadline, Clock::now() + interval);
    interval *= 2;
    socket->setDeadline(deadline);
    if (Error e = socket->sendTo(router, request); e.failed())
      return e;
    for (;;) {
      if (stopRaised(stop))
        return Error("not waited for");
      socket->setDeadline(nextSlice(until, stop));
      auto got = socket->receiveFrom(buffer);
      if (!got && got.error().kind() == ErrorKind::TimedOut && Clock::now() < until)
        continue;  // only a slice is over
      if (!got)
        break;  // this try's wait is over, or the socket failed: the next try sends again
      if (!(got->from == router))
        continue;
      if (accept(std::span<const std::uint8_t>(buffer.data(), got->size)))
        return Error();
    }
  }
  // A wait that ran to its deadline heard silence, whatever was raised after.
  if (stopRaised(stop) && Clock::now() < deadline)
    return Error("not waited for");
  return Error("no answer");
}

}  // namespace

NatPmpFinding queryNatPmp(const Endpoint& router, Deadline deadline, const StopSignal* stop) {
  NatPmpFinding finding;
  const auto request = natPmpExternalAddressRequest();
  std::string rejected;
  const Error e = exchange(router, request, deadline, stop, [&](std::span<const std::uint8_t> d) {
    auto answer = parseNatPmpExternalAddressResponse(d);
    if (!answer) {
      rejected = answer.error().message();
      return false;
    }
    finding.found = true;
    finding.result = answer->result;
    finding.external = answer->external;
    return true;
  });
  if (e.failed())
    finding.detail = rejected.empty() ? e.message() : rejected;
  return finding;
}

PcpFinding queryPcp(const Endpoint& router, Deadline deadline, const StopSignal* stop) {
  PcpFinding finding;
  // PCP wants our own address in the request; a router compares it with the datagram's source.
  auto local = localAddressToward(router);
  if (!local) {
    finding.detail = local.error().message();
    return finding;
  }
  const auto request = pcpAnnounceRequest(*local);
  std::string rejected;
  const Error e = exchange(router, request, deadline, stop, [&](std::span<const std::uint8_t> d) {
    auto answer = parsePcpResponse(d);
    if (!answer) {
      rejected = answer.error().message();
      return false;
    }
    finding.version = answer->version;
    finding.result = answer->result;
    finding.natPmpOnly = answer->version == 0;
    finding.found = !finding.natPmpOnly;
    return true;
  });
  if (e.failed())
    finding.detail = rejected.empty() ? e.message() : rejected;
  return finding;
}

}  // namespace zelvo
