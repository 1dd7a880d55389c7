#include "tests/fake_stun_server.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "detect/stun/mapped_address.h"

namespace zelvo::test {

namespace {

const IpAddress kAddressA = IpAddress::v4({127, 0, 0, 1});
const IpAddress kAddressB = IpAddress::v4({127, 0, 0, 2});

// The socket that answers a request which arrived `at`, asked to change what the flags say:
// the two bits of a Source are "other address" and "other port".
Source sourceFor(Source at, bool changeIP, bool changePort) {
  const int bits = static_cast<int>(at) ^ (changeIP ? 2 : 0) ^ (changePort ? 1 : 0);
  return static_cast<Source>(bits);
}

Source otherBoth(Source at) {
  return static_cast<Source>(static_cast<int>(at) ^ 3);
}

}  // namespace

Bytes successFor(const ReceivedRequest& request, const Endpoint& mapped,
                 std::optional<Endpoint> alternate, std::uint16_t alternateType) {
  if (!alternate)
    return message(0x0101, request.id,
                   {attribute(kAttrXorMappedAddress, xorMappedValue(mapped, request.id))});
  return message(0x0101, request.id,
                 {attribute(kAttrXorMappedAddress, xorMappedValue(mapped, request.id)),
                  attribute(alternateType, mappedValue(*alternate))});
}

namespace {

// The sockets each client endpoint has sent to: a filtering NAT lets in from those. Shared by
// the server's threads, one a socket.
struct Contacts {
  std::mutex mutex;
  std::map<std::string, std::set<Source>> sentTo;

  bool letsIn(const ReceivedRequest& request, Source from) {
    std::lock_guard<std::mutex> lock(mutex);
    std::set<Source>& sent = sentTo[request.client.text()];
    sent.insert(request.at);
    return sent.count(from) != 0;
  }
};

}  // namespace

Responder rfc3489(Behaviour behaviour) {
  auto contacts = std::make_shared<Contacts>();
  return [behaviour, contacts](const ReceivedRequest& request) -> std::vector<ScriptedReply> {
    if (behaviour.answerLimit >= 0 && request.index >= behaviour.answerLimit)
      return {};
    if (!behaviour.answerChange && (request.changeIP || request.changePort))
      return {};
    const Source from = behaviour.honourChange
                            ? sourceFor(request.at, request.changeIP, request.changePort)
                            : request.at;
    if (!contacts->letsIn(request, from) && behaviour.filtered.count(from) != 0)
      return {};
    Endpoint mapped = behaviour.mappedAs.value_or(request.client);
    if (auto it = behaviour.mappedAt.find(request.at); it != behaviour.mappedAt.end())
      mapped = it->second;
    if (behaviour.alternate == Alternate::None)
      return {{from, successFor(request, mapped)}};
    const std::uint16_t type =
        behaviour.alternate == Alternate::OtherAddress ? kAttrOtherAddress : kAttrChangedAddress;
    return {
        {from, successFor(request, mapped,
                          request.server[static_cast<std::size_t>(otherBoth(request.at))], type)}};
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
  for (Source at : {Source::Primary, Source::OtherPort, Source::OtherAddress, Source::OtherBoth})
    threads_.emplace_back([this, at] { serve(at); });
}

FakeStunServer::~FakeStunServer() {
  // The threads block in receive without a deadline (polling would load Wine's server enough to
  // delay replies past the client's timeout); one datagram each wakes them to see the stop flag.
  stop_ = true;
  if (auto waker = UdpSocket::bind({kAddressA, 0})) {
    const std::uint8_t wake = 0;
    for (const Endpoint& address : addresses_)
      (void)waker->sendTo(address, std::span(&wake, 1));
  }
  for (std::thread& thread : threads_)
    thread.join();
}

Endpoint FakeStunServer::address(Source source) const {
  return addresses_[static_cast<std::size_t>(source)];
}

std::vector<ReceivedRequest> FakeStunServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeStunServer::serve(Source at) {
  UdpSocket& in = sockets_[static_cast<std::size_t>(at)];
  std::vector<std::uint8_t> buffer(65536);
  for (;;) {
    auto datagram = in.receiveFrom(buffer);
    if (stop_)
      return;
    if (!datagram)
      continue;

    ReceivedRequest request;
    request.raw.assign(buffer.begin(), buffer.begin() + datagram->size);
    request.client = datagram->from;
    request.at = at;
    std::copy(addresses_.begin(), addresses_.end(), request.server.begin());
    if (auto decoded = decodeStunMessage(request.raw)) {
      request.id = decoded->transactionId;
      if (const StunAttribute* change = decoded->find(kAttrChangeRequest)) {
        if (change->value.size() == 4) {
          request.changeIP = (change->value[3] & 0x04) != 0;
          request.changePort = (change->value[3] & 0x02) != 0;
        }
      }
    }
    // One responder for all four sockets, called one request at a time, in arrival order.
    std::lock_guard lock(mutex_);
    request.index = index_++;
    requests_.push_back(request);
    for (const ScriptedReply& reply : responder_(request)) {
      UdpSocket& out = sockets_[static_cast<std::size_t>(reply.from)];
      (void)out.sendTo(reply.to.value_or(request.client), reply.bytes);
    }
  }
}

std::size_t transactionsIn(const std::vector<ReceivedRequest>& requests) {
  std::set<TransactionId> ids;
  for (const ReceivedRequest& r : requests)
    ids.insert(r.id);
  return ids.size();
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
