#include "tests/fake_stun_server.h"

#include <stdexcept>

#include "detect/stun/mapped_address.h"

namespace zelvo::test {

namespace {

const IpAddress kAddressA = IpAddress::v4({127, 0, 0, 1});
const IpAddress kAddressB = IpAddress::v4({127, 0, 0, 2});

Source sourceFor(bool changeIP, bool changePort) {
  if (changeIP && changePort)
    return Source::OtherBoth;
  if (changeIP)
    return Source::OtherAddress;
  if (changePort)
    return Source::OtherPort;
  return Source::Primary;
}

}  // namespace

Bytes successFor(const ReceivedRequest& request, const Endpoint& mapped) {
  return message(0x0101, request.id,
                 {attribute(kAttrXorMappedAddress, xorMappedValue(mapped, request.id))});
}

Responder rfc3489(Behaviour behaviour) {
  return [behaviour](const ReceivedRequest& request) -> std::vector<ScriptedReply> {
    if (behaviour.answerLimit >= 0 && request.index >= behaviour.answerLimit)
      return {};
    const Source from =
        behaviour.honourChange ? sourceFor(request.changeIP, request.changePort) : Source::Primary;
    if (behaviour.filtered.count(from) != 0)
      return {};
    return {{from, successFor(request, behaviour.mappedAs.value_or(request.client))}};
  };
}

FakeStunServer::FakeStunServer(Responder responder) : responder_(std::move(responder)) {
  // A:P first with a port of the system's choosing, then the same port on B; retried in the rare
  // case that the port is taken on one address but not the other.
  for (int attempt = 0; sockets_.empty(); ++attempt) {
    std::vector<UdpSocket> sockets;
    sockets.push_back(boundSocket({kAddressA, 0}));
    const std::uint16_t p = sockets[0].localEndpoint()->port;
    sockets.push_back(boundSocket({kAddressA, 0}));
    const std::uint16_t q = sockets[1].localEndpoint()->port;
    auto b = UdpSocket::bind({kAddressB, p});
    auto bq = UdpSocket::bind({kAddressB, q});
    if (!b || !bq) {
      if (attempt == 20)
        throw std::runtime_error("fake server cannot find a free port pair");
      continue;
    }
    sockets.push_back(std::move(b).value());
    sockets.push_back(std::move(bq).value());
    addresses_ = {{kAddressA, p}, {kAddressA, q}, {kAddressB, p}, {kAddressB, q}};
    sockets_ = std::move(sockets);
  }
  thread_ = std::thread([this] { serve(); });
}

FakeStunServer::~FakeStunServer() {
  // The thread blocks in receive without a deadline (polling would load Wine's server enough to
  // delay replies past the client's timeout); one datagram wakes it to see the stop flag.
  stop_ = true;
  if (auto waker = UdpSocket::bind({kAddressA, 0})) {
    const std::uint8_t wake = 0;
    (void)waker->sendTo(primary(), std::span(&wake, 1));
  }
  thread_.join();
}

Endpoint FakeStunServer::address(Source source) const {
  return addresses_[static_cast<std::size_t>(source)];
}

std::vector<ReceivedRequest> FakeStunServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeStunServer::serve() {
  UdpSocket& in = sockets_[0];
  std::vector<std::uint8_t> buffer(65536);
  int index = 0;
  for (;;) {
    auto datagram = in.receiveFrom(buffer);
    if (stop_)
      return;
    if (!datagram)
      continue;

    ReceivedRequest request;
    request.raw.assign(buffer.begin(), buffer.begin() + datagram->size);
    request.client = datagram->from;
    request.index = index++;
    if (auto decoded = decodeStunMessage(request.raw)) {
      request.id = decoded->transactionId;
      if (const StunAttribute* change = decoded->find(kAttrChangeRequest)) {
        if (change->value.size() == 4) {
          request.changeIP = (change->value[3] & 0x04) != 0;
          request.changePort = (change->value[3] & 0x02) != 0;
        }
      }
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    for (const ScriptedReply& reply : responder_(request)) {
      UdpSocket& out = sockets_[static_cast<std::size_t>(reply.from)];
      (void)out.sendTo(request.client, reply.bytes);
    }
  }
}

Responder never() {
  return [](const ReceivedRequest&) { return std::vector<ScriptedReply>{}; };
}

UdpSocket boundSocket(const Endpoint& at) {
  auto s = UdpSocket::bind(at);
  if (!s)
    throw std::runtime_error("cannot bind " + at.text() + ": " + s.error().message());
  return std::move(s).value();
}

UdpSocket clientSocket() {
  return boundSocket({IpAddress::v4({0, 0, 0, 0}), 0});
}

Endpoint closedPort() {
  // Bound and closed at once: the port was just free, and nothing has taken it since.
  return *boundSocket({kAddressA, 0}).localEndpoint();
}

}  // namespace zelvo::test
