// The SOCKS5 messages a UDP relay needs (RFC 1928, and RFC 1929's username and password), as
// bytes in and bytes out: nothing here touches a socket, so every reader can be fed hostile input
// from a table or a fuzzer. A proxy's reply comes over TCP in pieces, so each reader says whether
// the bytes so far are enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detect/base/endpoint.h"

namespace zelvo::socks5 {

constexpr std::uint8_t kMethodNone = 0x00;
constexpr std::uint8_t kMethodPassword = 0x02;
constexpr std::uint8_t kNoAcceptableMethod = 0xff;
constexpr std::uint8_t kReplySucceeded = 0x00;
constexpr std::uint8_t kReplyCommandNotSupported = 0x07;

// The methods offered: none, and a username and password when there is a login to give.
std::vector<std::uint8_t> greeting(bool withLogin);
// RFC 1929's request; a name or password past 255 bytes cannot be sent and gives none.
std::optional<std::vector<std::uint8_t>> loginRequest(const std::string& user,
                                                      const std::string& password);
// UDP ASSOCIATE with the source left unspecified (0.0.0.0:0): the relay takes the first datagram
// from the client's address as the one to serve.
std::vector<std::uint8_t> udpAssociateRequest();

enum class Status { NeedMore, Complete, Malformed };

// A reply read from the bytes received so far: NeedMore asks for more, Malformed says why.
template <typename T>
struct Reading {
  Status status = Status::NeedMore;
  T value{};
  std::string problem;  // for Malformed, in the protocol's own words
};

// The method the proxy chose (kNoAcceptableMethod for none).
Reading<std::uint8_t> readMethodChoice(std::span<const std::uint8_t> bytes);
// Whether the proxy took the login.
Reading<bool> readLoginStatus(std::span<const std::uint8_t> bytes);

struct CommandReply {
  std::uint8_t reply = 0;  // kReplySucceeded, or the proxy's refusal
  // BND.ADDR and BND.PORT; none when the proxy named its relay by a domain name.
  std::optional<Endpoint> bound;
  std::uint16_t namedPort = 0;  // BND.PORT of a relay named by a domain name
};
Reading<CommandReply> readCommandReply(std::span<const std::uint8_t> bytes);

// The UDP request header in front of `payload`, for a datagram to `to`.
std::vector<std::uint8_t> wrapDatagram(const Endpoint& to, std::span<const std::uint8_t> payload);

// The header in front of `payload` for a datagram to a host named by `name`, which the proxy
// resolves (socks5h://): none for a name that is empty or past 255 bytes, which the header's one
// length byte cannot carry.
std::optional<std::vector<std::uint8_t>> wrapDatagramToName(std::string_view name,
                                                            std::uint16_t port,
                                                            std::span<const std::uint8_t> payload);

// A datagram from the relay: who sent it, and where in it the payload starts.
struct Unwrapped {
  Endpoint from;
  std::size_t payloadOffset = 0;
};
// None for a header that is short, fragmented (FRAG other than 0, which nothing here reassembles),
// of an unknown address type, or naming its sender by a domain name.
std::optional<Unwrapped> unwrapDatagram(std::span<const std::uint8_t> datagram);

}  // namespace zelvo::socks5
