// Short-term credentials on STUN messages (RFC 8489 sections 9.1, 14.3, 14.5 and 14.7): the
// USERNAME that says who a check is for, the MESSAGE-INTEGRITY that proves the sender knows the
// secret, and the FINGERPRINT that tells a STUN message from anything else on the port. Pure
// protocol code: it never touches a socket.
//
// MESSAGE-INTEGRITY is the HMAC-SHA1 of the message up to the attribute itself, with the header's
// length already counting it (and nothing after it):
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |     Type 0x0008               |        Length 20              |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                                                               |
//   |               HMAC-SHA1 (20 bytes)                            |
//   |                                                               |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// FINGERPRINT, always last, is the CRC-32 of the message before it (the length counting it) XORed
// with 0x5354554e:
//
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |     Type 0x8028               |        Length 4               |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                  CRC-32 ^ 0x5354554e                          |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

constexpr std::uint16_t kAttrUsername = 0x0006;
constexpr std::uint16_t kAttrMessageIntegrity = 0x0008;
constexpr std::uint16_t kAttrFingerprint = 0x8028;

// Every datagram we verify is at most this long; anything longer is refused before any hashing.
constexpr std::size_t kMaxVerifiedMessage = 1024;

// Appends MESSAGE-INTEGRITY keyed by `key` (the short-term password as bytes).
Error addMessageIntegrity(StunRequest& message, std::span<const std::uint8_t> key);

// Appends FINGERPRINT; it must be the last attribute added.
void addFingerprint(StunRequest& message);

// The value of XOR-MAPPED-ADDRESS for `endpoint` in a message with `id`.
std::vector<std::uint8_t> xorMappedAddressValue(const Endpoint& endpoint, const TransactionId& id);

// Whether the datagram carries a MESSAGE-INTEGRITY made with `key` over everything before it,
// followed by nothing but an optional FINGERPRINT. The digests are compared in constant time.
bool verifyMessageIntegrity(std::span<const std::uint8_t> datagram,
                            std::span<const std::uint8_t> key);

// Whether the datagram ends in a FINGERPRINT that matches the bytes before it.
bool verifyFingerprint(std::span<const std::uint8_t> datagram);

// ITU-T V.42's CRC-32, the one FINGERPRINT uses.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace zelvo
