#include "detect/net/socks5_association.h"

#include <array>
#include <vector>

#include "detect/net/socks5_codec.h"

namespace zelvo {

namespace {

// More than any reply the association reads: a longer one is not a SOCKS5 reply.
constexpr std::size_t kMaxReply = 512;

using Opening = Socks5Association::Opening;

Opening failed(MessageId id, const ProxyUrl& url, std::string detail = {}) {
  Opening o;
  o.failure = Message(id, {url.hostPort(), std::move(detail)});
  return o;
}

// Reads until `reader` has a whole reply, into `got`: a failure when the proxy closed, stalled,
// or sent what is not a reply.
template <typename Reader>
auto readReply(TcpStream& control, Deadline deadline, const ProxyUrl& url, Reader reader,
               std::optional<Message>& failure) {
  std::vector<std::uint8_t> got;
  std::array<std::uint8_t, kMaxReply> buffer{};
  for (;;) {
    auto reading = reader(std::span<const std::uint8_t>(got));
    if (reading.status == socks5::Status::Complete)
      return reading;
    if (reading.status == socks5::Status::Malformed || got.size() >= kMaxReply) {
      failure = Message(MessageId::ProxyMalformed, {url.hostPort(), reading.problem});
      return reading;
    }
    auto read = control.receiveSome(std::span(buffer).first(kMaxReply - got.size()), deadline);
    if (!read) {
      failure = read.error().timedOut() ? Message(MessageId::ProxyTimedOut, {url.hostPort()})
                                        : Message(MessageId::ProxyControlClosed, {url.hostPort()});
      return reading;
    }
    if (*read == 0) {
      failure = Message(MessageId::ProxyControlClosed, {url.hostPort()});
      return reading;
    }
    got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*read));
  }
}

std::optional<Message> sent(TcpStream& control, const std::vector<std::uint8_t>& bytes,
                            Deadline deadline, const ProxyUrl& url) {
  const Error e = control.sendAll(bytes, deadline);
  if (!e.failed())
    return std::nullopt;
  return e.timedOut() ? Message(MessageId::ProxyTimedOut, {url.hostPort()})
                      : Message(MessageId::ProxyControlClosed, {url.hostPort()});
}

// The method choice and, where the proxy asks for it, the login.
std::optional<Message> authenticate(TcpStream& control, const ProxyUrl& url, Deadline deadline) {
  std::optional<Message> failure =
      sent(control, socks5::greeting(url.user.has_value()), deadline, url);
  if (failure)
    return failure;
  const auto method = readReply(control, deadline, url, socks5::readMethodChoice, failure);
  if (failure)
    return failure;
  if (method.value == socks5::kNoAcceptableMethod)
    return Message(MessageId::ProxyNoMethod, {url.hostPort()});
  if (method.value == socks5::kMethodNone)
    return std::nullopt;
  if (!url.user)  // a password asked for that was never offered
    return Message(MessageId::ProxyMalformed, {url.hostPort(), "a login method not offered"});
  const auto login = socks5::loginRequest(*url.user, url.password);
  if (!login)
    return Message(MessageId::ProxyLoginRefused, {url.hostPort()});
  if ((failure = sent(control, *login, deadline, url)))
    return failure;
  const auto status = readReply(control, deadline, url, socks5::readLoginStatus, failure);
  if (failure)
    return failure;
  if (!status.value)
    return Message(MessageId::ProxyLoginRefused, {url.hostPort()});
  return std::nullopt;
}

}  // namespace

Opening Socks5Association::open(const Endpoint& proxy, const ProxyUrl& url, Deadline deadline) {
  auto control = TcpStream::connect(proxy, deadline);
  if (!control)
    return control.error().timedOut()
               ? failed(MessageId::ProxyTimedOut, url)
               : failed(MessageId::ProxyCannotConnect, url, control.error().message());
  if (auto failure = authenticate(*control, url, deadline))
    return Opening{nullptr, failure};
  std::optional<Message> failure = sent(*control, socks5::udpAssociateRequest(), deadline, url);
  if (failure)
    return Opening{nullptr, failure};
  const auto reply = readReply(*control, deadline, url, socks5::readCommandReply, failure);
  if (failure)
    return Opening{nullptr, failure};
  if (reply.value.reply == socks5::kReplyCommandNotSupported)
    return failed(MessageId::ProxyNoUdpRelay, url);
  if (reply.value.reply != socks5::kReplySucceeded)
    return failed(MessageId::ProxyRefusedAssociate, url, std::to_string(reply.value.reply));
  // A relay named by a name, or by an unspecified address, is at the proxy's own address.
  Endpoint relay = reply.value.bound.value_or(Endpoint{proxy.address, reply.value.namedPort});
  if (relay.address.isUnspecified())
    relay.address = proxy.address;
  if (relay.port == 0)
    return failed(MessageId::ProxyMalformed, url, "a relay on port 0");
  Opening o;
  o.association.reset(new Socks5Association(std::move(*control), relay));
  return o;
}

std::vector<std::uint8_t> Socks5Association::wrap(const Endpoint& to,
                                                  std::span<const std::uint8_t> payload) const {
  return socks5::wrapDatagram(to, payload);
}

std::optional<std::vector<std::uint8_t>> Socks5Association::wrapToName(
    std::string_view name, std::uint16_t port, std::span<const std::uint8_t> payload) const {
  return socks5::wrapDatagramToName(name, port, payload);
}

std::optional<DatagramRelay::Unwrapped> Socks5Association::unwrap(
    std::span<const std::uint8_t> datagram) const {
  const auto unwrapped = socks5::unwrapDatagram(datagram);
  if (!unwrapped)
    return std::nullopt;
  return Unwrapped{unwrapped->from, unwrapped->payloadOffset};
}

std::unique_ptr<DatagramRelay> openSocks5Relay(const DatagramProxy& proxy, Deadline deadline) {
  return Socks5Association::open(proxy.proxy, proxy.url, deadline).association;
}

}  // namespace zelvo
