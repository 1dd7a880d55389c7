// libFuzzer target for everything that reads a datagram from the network: the STUN message decoder
// and the two endpoint readers. A crash or a sanitizer report is a finding, and so is any answer
// that breaks the reading rules: an attribute that claims bytes the datagram does not hold, an
// address byte that comes from nowhere, a well-formed reply that is turned away.
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_message.h"
#include "tests/fuzz/reading_rule.h"

namespace {

using zelvo::MappedEndpoint;
using zelvo::StunAttribute;
using zelvo::StunMessage;
using Bytes = std::span<const std::uint8_t>;

std::uint16_t be16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::size_t padded(std::size_t length) {
  return (length + 3) / 4 * 4;
}

// Whether the bytes make a message by the decoding rules, worked out independently of the decoder:
// a full header with the magic cookie, the declared length present, and attributes whose padded
// sizes add up to exactly that length.
bool shouldDecode(Bytes d) {
  if (d.size() < zelvo::kStunHeaderSize)
    return false;
  if (d[4] != 0x21 || d[5] != 0x12 || d[6] != 0xA4 || d[7] != 0x42)
    return false;
  const std::size_t end = zelvo::kStunHeaderSize + be16(d, 2);
  if (d.size() < end)
    return false;
  std::size_t at = zelvo::kStunHeaderSize;
  while (at + 4 <= end)
    at += 4 + padded(be16(d, at + 2));
  return at == end;
}

void checkDecoded(Bytes d, const StunMessage& m) {
  CHECK(m.type == be16(d, 0));
  CHECK(m.length == be16(d, 2));
  CHECK(d.size() >= zelvo::kStunHeaderSize + m.length);
  for (std::size_t i = 0; i < m.transactionId.size(); ++i)
    CHECK(m.transactionId[i] == d[8 + i]);

  // The attributes tile the declared length, and each holds exactly the bytes at its place.
  std::size_t at = zelvo::kStunHeaderSize;
  for (const StunAttribute& a : m.attributes) {
    CHECK(at + 4 <= zelvo::kStunHeaderSize + m.length);
    const std::uint16_t wireType = be16(d, at);
    CHECK(a.type ==
          (wireType == zelvo::kAttrXorMappedAddressOld ? zelvo::kAttrXorMappedAddress : wireType));
    CHECK(a.value.size() == be16(d, at + 2));
    CHECK(at + 4 + padded(a.value.size()) <= zelvo::kStunHeaderSize + m.length);
    for (std::size_t i = 0; i < a.value.size(); ++i)
      CHECK(a.value[i] == d[at + 4 + i]);
    at += 4 + padded(a.value.size());
  }
  CHECK(at == zelvo::kStunHeaderSize + m.length);
}

// What a reader must make of the first attribute of its type, restated from the rules: nothing
// unless the family word is 1 or 2 and the value is longer than 4 bytes; for the XOR form also
// nothing unless the address part is exactly the family's address. Otherwise each address byte
// is the value's byte (XORed with the key) or, for the plain form only, 0 where the value is short.
std::optional<MappedEndpoint> expectedEndpoint(const StunMessage& m, std::uint16_t type,
                                               bool xored) {
  const StunAttribute* a = m.find(type);
  if (a == nullptr || a->value.size() <= 4)
    return std::nullopt;
  const Bytes v = a->value;
  const std::uint16_t family = be16(v, 0);
  if (family != 1 && family != 2)
    return std::nullopt;
  const std::size_t size = family == 1 ? 4 : 16;
  const std::size_t present = v.size() - 4;
  if (xored && present != size)
    return std::nullopt;

  std::uint8_t key[16] = {0x21, 0x12, 0xA4, 0x42};
  for (std::size_t i = 0; i < 12; ++i)
    key[4 + i] = m.transactionId[i];
  std::array<std::uint8_t, 16> address{};
  for (std::size_t i = 0; i < size && i < present; ++i) {
    address[i] = static_cast<std::uint8_t>(v[4 + i] ^ (xored ? key[i] : 0));
  }
  const std::uint16_t port = static_cast<std::uint16_t>(be16(v, 2) ^ (xored ? 0x2112 : 0));
  if (size == 4) {
    return MappedEndpoint{zelvo::IpAddress::v4({address[0], address[1], address[2], address[3]}),
                          port};
  }
  return MappedEndpoint{zelvo::IpAddress::v6(address), port};
}

bool sameEndpoint(const std::optional<MappedEndpoint>& a, const std::optional<MappedEndpoint>& b) {
  if (a.has_value() != b.has_value())
    return false;
  if (!a)
    return true;
  if (a->port != b->port || a->address.size() != b->address.size())
    return false;
  const auto x = a->address.bytes();
  const auto y = b->address.bytes();
  return std::equal(x.begin(), x.end(), y.begin());
}

std::string dotted(const std::uint8_t* b) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// The text the log prints: dotted decimal for IPv4 (mapped or not), else RFC 5952, which glibc's
// inet_ntop also writes except for the deprecated IPv4-compatible form ::a.b.c.d.
void checkText(const zelvo::IpAddress& address) {
  const auto b = address.bytes();
  const std::string text = address.text();
  if (address.isV4()) {
    CHECK(text == dotted(b.data()));
  } else if (address.isV4Mapped()) {
    CHECK(text == dotted(b.data() + 12));
  } else {
    char reference[INET6_ADDRSTRLEN];
    CHECK(inet_ntop(AF_INET6, b.data(), reference, sizeof reference) != nullptr);
    if (std::string(reference).find('.') == std::string::npos)
      CHECK(text == reference);
  }
}

void checkEndpoint(const std::optional<MappedEndpoint>& e) {
  if (!e)
    return;
  CHECK((e->address.isV4() && e->address.size() == 4) ||
        (!e->address.isV4() && e->address.size() == 16));
  checkText(e->address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes datagram(data, size);
  const auto decoded = zelvo::decodeStunMessage(datagram);
  CHECK(decoded.ok() == shouldDecode(datagram));
  if (!decoded) {
    CHECK(!decoded.error().message().empty());
    return 0;
  }
  checkDecoded(datagram, *decoded);

  const auto xored = zelvo::readXorMappedAddress(*decoded);
  const auto plain = zelvo::readMappedAddress(*decoded);
  CHECK(sameEndpoint(xored, expectedEndpoint(*decoded, zelvo::kAttrXorMappedAddress, true)));
  CHECK(sameEndpoint(plain, expectedEndpoint(*decoded, zelvo::kAttrMappedAddress, false)));
  checkEndpoint(xored);
  checkEndpoint(plain);

  // XOR-MAPPED-ADDRESS when it reads, else MAPPED-ADDRESS, else the one failure.
  const auto endpoint = zelvo::readMappedEndpoint(*decoded);
  CHECK(endpoint.ok() == (xored.has_value() || plain.has_value()));
  if (endpoint) {
    CHECK(sameEndpoint(*endpoint, xored ? xored : plain));
  } else {
    CHECK(endpoint.error().message() == "no mapped address");
  }

  // The server's other address and its origin are read only from whole values: 8 bytes for
  // IPv4, 20 for IPv6, so a short value never names an invented server.
  const auto wholeOnly = [&](const std::optional<zelvo::Endpoint>& read,
                             std::initializer_list<std::uint16_t> types) {
    if (!read)
      return;
    bool fromSome = false;
    for (std::uint16_t type : types) {
      const StunAttribute* a = decoded->find(type);
      fromSome = fromSome || (a != nullptr && a->value.size() == 4 + read->address.size() &&
                              std::equal(read->address.bytes().begin(), read->address.bytes().end(),
                                         a->value.begin() + 4));
    }
    CHECK(fromSome);
  };
  wholeOnly(zelvo::readAlternateAddress(*decoded),
            {zelvo::kAttrOtherAddress, zelvo::kAttrChangedAddress});
  wholeOnly(zelvo::readResponseOrigin(*decoded),
            {zelvo::kAttrResponseOrigin, zelvo::kAttrSourceAddress});
  return 0;
}
