// STUN messages on the wire (RFC 5389 section 6): building the Binding Request we send and
// decoding whatever comes back. Pure protocol code: it never touches a socket.
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |0 0|     STUN Message Type     |         Message Length        |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                         Magic Cookie                          |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                                                               |
//   |                     Transaction ID (96 bits)                  |
//   |                                                               |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// followed by Message Length bytes of attributes, each one
//
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |         Type                  |            Length             |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                  Value (padded to a multiple of 4)            |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "detect/base/result.h"

namespace zelvo {

constexpr std::uint32_t kStunMagicCookie = 0x2112A442;
constexpr std::size_t kStunHeaderSize = 20;

constexpr std::uint16_t kStunBindingRequest = 0x0001;
constexpr std::uint16_t kStunBindingSuccess = 0x0101;
constexpr std::uint16_t kStunBindingError = 0x0111;

constexpr std::uint16_t kAttrMappedAddress = 0x0001;
constexpr std::uint16_t kAttrChangeRequest = 0x0003;
// Where the reply left from (RFC 3489), and the server's other address for change requests.
constexpr std::uint16_t kAttrSourceAddress = 0x0004;
constexpr std::uint16_t kAttrChangedAddress = 0x0005;
constexpr std::uint16_t kAttrXorMappedAddress = 0x0020;
// Servers written before RFC 5389 fixed the number still send XOR-MAPPED-ADDRESS under this one.
constexpr std::uint16_t kAttrXorMappedAddressOld = 0x8020;
// RFC 5780's names for SOURCE-ADDRESS and CHANGED-ADDRESS, with the same layout.
constexpr std::uint16_t kAttrResponseOrigin = 0x802B;
constexpr std::uint16_t kAttrOtherAddress = 0x802C;

using TransactionId = std::array<std::uint8_t, 12>;

// A request under construction. Each step rewrites its own header field, so the steps can come in
// any order; the message length always matches the attributes added so far.
class StunRequest {
 public:
  StunRequest();  // the bare 20-byte header: type 0, length 0, magic cookie, zero ID

  // Draws a fresh ID from the system's secure random source.
  Error newTransactionId();
  void setTransactionId(const TransactionId& id);
  void setType(std::uint16_t type);
  void addAttribute(std::uint16_t type, std::span<const std::uint8_t> value);

  TransactionId transactionId() const;
  std::span<const std::uint8_t> raw() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct StunAttribute {
  std::uint16_t type = 0;  // 0x8020 already folded into 0x0020
  std::vector<std::uint8_t> value;
};

struct StunMessage {
  std::uint16_t type = 0;
  std::uint16_t length = 0;
  TransactionId transactionId{};
  std::vector<StunAttribute> attributes;  // in wire order

  // The first attribute of this type, or null: a repeated attribute never overrides the first.
  const StunAttribute* find(std::uint16_t type) const;
};

// Decodes a datagram. Bytes past the declared length are ignored; anything else that does not add
// up (short header, wrong cookie, attributes that overrun or underfill the length) is an error.
Result<StunMessage> decodeStunMessage(std::span<const std::uint8_t> datagram);

}  // namespace zelvo
