#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "detect/stun/change_request.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_message.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using test::attribute;
using test::Bytes;
using test::endpointOf;
using test::mappedValue;
using test::message;
using test::xorMappedValue;

const TransactionId kId = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

Bytes binding(bool changeIP, bool changePort) {
  StunRequest request;
  request.setTransactionId(kId);
  request.setType(kStunBindingRequest);
  if (changeIP || changePort) {
    EXPECT_FALSE((changeRequest{changeIP, changePort}.AddTo(request).failed()));
  }
  return Bytes(request.raw().begin(), request.raw().end());
}

TEST(BindingRequest, WireFormIsExact) {
  const Bytes header = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1,  2,
                        3,    4,    5,    6,    7,    8,    9,    10,   11, 12};
  EXPECT_EQ(binding(false, false), header);

  Bytes withChange = header;
  withChange[3] = 8;
  withChange.insert(withChange.end(), {0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00});
  withChange.back() = 0x02;
  EXPECT_EQ(binding(false, true), withChange);
  withChange.back() = 0x04;
  EXPECT_EQ(binding(true, false), withChange);
  withChange.back() = 0x06;
  EXPECT_EQ(binding(true, true), withChange);
}

TEST(BindingRequest, FreshTransactionIdsDiffer) {
  StunRequest a, b;
  ASSERT_FALSE(a.newTransactionId().failed());
  ASSERT_FALSE(b.newTransactionId().failed());
  EXPECT_NE(a.transactionId(), b.transactionId());
}

// What reading a reply yields: an endpoint's text, or why it failed.
std::string readReply(const Bytes& datagram) {
  // An exact-size heap copy, so a sanitizer catches any read past the datagram.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[datagram.size()]);
  std::copy(datagram.begin(), datagram.end(), exact.get());
  auto decoded = decodeStunMessage({exact.get(), datagram.size()});
  if (!decoded)
    return "undecodable";
  auto endpoint = readMappedEndpoint(*decoded);
  if (!endpoint)
    return endpoint.error().message();
  return endpoint->text();
}

Bytes withLength(Bytes m, std::uint16_t length) {
  m[2] = static_cast<std::uint8_t>(length >> 8);
  m[3] = static_cast<std::uint8_t>(length);
  return m;
}

TEST(BindingReply, ReadsTheMappedEndpointByTheRules) {
  const Endpoint a = endpointOf({192, 0, 2, 1}, 32853);
  const Endpoint b = endpointOf({198, 51, 100, 7}, 4000);
  std::array<std::uint8_t, 16> v6bytes = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                          0,    0,    0,    0,    0, 0, 0, 1};
  const Endpoint v6{IpAddress::v6(v6bytes), 3478};
  const Bytes xorA = attribute(kAttrXorMappedAddress, xorMappedValue(a, kId));
  const Bytes mappedB = attribute(kAttrMappedAddress, mappedValue(b));

  Bytes badFamily = xorMappedValue(a, kId);
  badFamily[1] = 0x03;
  Bytes familyHighByte = mappedValue(b);
  familyHighByte[0] = 0x01;  // 0x0101: the family word must be exactly 1 or 2
  Bytes shortXor = xorMappedValue(a, kId);
  shortXor.resize(6);  // family, port and two of four address bytes
  Bytes longXor = xorMappedValue(a, kId);
  longXor.push_back(0);
  Bytes longMapped = mappedValue(b);
  longMapped.insert(longMapped.end(), {9, 9, 9});
  Bytes oldType = attribute(kAttrXorMappedAddressOld, xorMappedValue(a, kId));
  Bytes mappedV6 = mappedValue(v6);
  mappedV6[1] = 0x01;  // claims IPv4: only the first four bytes count

  struct Case {
    const char* name;
    Bytes datagram;
    const char* expected;
  };
  const Case cases[] = {
      {"xor only", message(0x0101, kId, {xorA}), "192.0.2.1:32853"},
      {"mapped only, unchanged", message(0x0101, kId, {mappedB}), "198.51.100.7:4000"},
      {"both: xor wins", message(0x0101, kId, {mappedB, xorA}), "192.0.2.1:32853"},
      {"old xor type 0x8020", message(0x0101, kId, {oldType}), "192.0.2.1:32853"},
      {"ipv6 xor",
       message(0x0101, kId, {attribute(kAttrXorMappedAddress, xorMappedValue(v6, kId))}),
       "[2001:db8::1]:3478"},
      {"ipv6 mapped", message(0x0101, kId, {attribute(kAttrMappedAddress, mappedValue(v6))}),
       "[2001:db8::1]:3478"},
      {"xor with bad family falls back",
       message(0x0101, kId, {attribute(kAttrXorMappedAddress, badFamily), mappedB}),
       "198.51.100.7:4000"},
      {"empty xor falls back",
       message(0x0101, kId, {attribute(kAttrXorMappedAddress, {}), mappedB}), "198.51.100.7:4000"},
      {"xor of 4 bytes falls back",
       message(0x0101, kId, {attribute(kAttrXorMappedAddress, {0, 1, 0x80, 0x00}), mappedB}),
       "198.51.100.7:4000"},
      {"xor address too long falls back",
       message(0x0101, kId, {attribute(kAttrXorMappedAddress, longXor), mappedB}),
       "198.51.100.7:4000"},
      {"short xor alone names no mapping",
       message(0x0101, kId, {attribute(kAttrXorMappedAddress, shortXor)}), "no mapped address"},
      {"short xor falls back",
       message(0x0101, kId, {attribute(kAttrXorMappedAddress, shortXor), mappedB}),
       "198.51.100.7:4000"},
      {"long mapped: extra bytes ignored",
       message(0x0101, kId, {attribute(kAttrMappedAddress, longMapped)}), "198.51.100.7:4000"},
      {"mapped of family and port, no address",
       message(0x0101, kId, {attribute(kAttrMappedAddress, {0, 1, 0x0d, 0x96})}),
       "no mapped address"},
      {"mapped family word 0x0101",
       message(0x0101, kId, {attribute(kAttrMappedAddress, familyHighByte)}), "no mapped address"},
      {"mapped claims ipv4 with 16 bytes",
       message(0x0101, kId, {attribute(kAttrMappedAddress, mappedV6)}), "32.1.13.184:3478"},
      {"first of repeated attributes counts",
       message(0x0101, kId, {xorA, attribute(kAttrXorMappedAddress, xorMappedValue(b, kId))}),
       "192.0.2.1:32853"},
      {"error response with an address is used", message(0x0111, kId, {mappedB}),
       "198.51.100.7:4000"},
      {"unknown attributes are skipped",
       message(0x0101, kId, {attribute(0x8022, {'s', 'r', 'v'}), attribute(0x0004, {}), mappedB}),
       "198.51.100.7:4000"},
      {"neither attribute", message(0x0101, kId, {attribute(0x8022, {'x'})}), "no mapped address"},
      {"no attributes at all", message(0x0101, kId), "no mapped address"},
      {"empty datagram", {}, "undecodable"},
      {"19 bytes",
       [&] {
         Bytes m = message(0x0101, kId);
         m.pop_back();
         return m;
       }(),
       "undecodable"},
      {"wrong cookie",
       [&] {
         Bytes m = message(0x0101, kId, {xorA});
         m[7] ^= 1;
         return m;
       }(),
       "undecodable"},
      {"declared length past the datagram", withLength(message(0x0101, kId, {xorA}), 16),
       "undecodable"},
      {"huge declared length", withLength(message(0x0101, kId, {xorA}), 0xFFFF), "undecodable"},
      {"stray bytes after the last attribute",
       withLength(
           [&] {
             Bytes m = message(0x0101, kId, {xorA});
             m.insert(m.end(), {0, 0});
             return m;
           }(),
           14),
       "undecodable"},
      {"value overruns the declared length", withLength(message(0x0101, kId, {xorA}), 8),
       "undecodable"},
      {"bytes after the declared length are ignored",
       [&] {
         Bytes m = message(0x0101, kId, {xorA});
         m.insert(m.end(), {0xde, 0xad, 0xbe});
         return m;
       }(),
       "192.0.2.1:32853"},
      {"last value missing its padding",
       [&] {
         Bytes m = message(0x0101, kId, {mappedB, attribute(0x8022, {'a'})});
         m.resize(m.size() - 3);
         return withLength(m, static_cast<std::uint16_t>(m.size() - 20));
       }(),
       "undecodable"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readReply(c.datagram), c.expected) << c.name;
}

// OTHER-ADDRESS and RESPONSE-ORIGIN name a server: only a whole address of the family it claims
// counts, and the RFC 5780 attribute wins over its RFC 3489 forerunner.
TEST(BindingReply, ServerAddressesAreReadWholeOrNotAtAll) {
  const Endpoint other = endpointOf({198, 51, 100, 11}, 3479);
  const Endpoint changed = endpointOf({198, 51, 100, 12}, 3480);
  std::array<std::uint8_t, 16> v6bytes = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                          0,    0,    0,    0,    0, 0, 0, 0x11};
  const Endpoint v6{IpAddress::v6(v6bytes), 3479};
  Bytes v4ClaimingV6 = mappedValue(other);
  v4ClaimingV6[1] = 0x02;  // eight bytes, family IPv6
  Bytes v6ClaimingV4 = mappedValue(v6);
  v6ClaimingV4[1] = 0x01;  // twenty bytes, family IPv4
  Bytes shortValue = mappedValue(other);
  shortValue.resize(6);

  struct Case {
    const char* name;
    bool origin;  // RESPONSE-ORIGIN and SOURCE-ADDRESS, else OTHER-ADDRESS and CHANGED-ADDRESS
    Bytes datagram;
    std::optional<Endpoint> expected;
  };
  const auto read = [](const Case& c, const StunMessage& m) {
    return c.origin ? readResponseOrigin(m) : readAlternateAddress(m);
  };
  const Case cases[] = {
      {"other address", false,
       message(0x0101, kId, {attribute(kAttrOtherAddress, mappedValue(other))}), other},
      {"other address, IPv6", false,
       message(0x0101, kId, {attribute(kAttrOtherAddress, mappedValue(v6))}), v6},
      {"changed address alone", false,
       message(0x0101, kId, {attribute(kAttrChangedAddress, mappedValue(changed))}), changed},
      {"other address wins over changed address", false,
       message(0x0101, kId,
               {attribute(kAttrChangedAddress, mappedValue(changed)),
                attribute(kAttrOtherAddress, mappedValue(other))}),
       other},
      {"other address claiming IPv6 with eight bytes", false,
       message(0x0101, kId, {attribute(kAttrOtherAddress, v4ClaimingV6)}), std::nullopt},
      {"other address claiming IPv4 with twenty bytes", false,
       message(0x0101, kId, {attribute(kAttrOtherAddress, v6ClaimingV4)}), std::nullopt},
      {"a short other address gives way to changed address", false,
       message(0x0101, kId,
               {attribute(kAttrOtherAddress, shortValue),
                attribute(kAttrChangedAddress, mappedValue(changed))}),
       changed},
      {"origin", true, message(0x0101, kId, {attribute(kAttrResponseOrigin, mappedValue(other))}),
       other},
      {"source address alone", true,
       message(0x0101, kId, {attribute(kAttrSourceAddress, mappedValue(changed))}), changed},
      {"origin wins over source address", true,
       message(0x0101, kId,
               {attribute(kAttrSourceAddress, mappedValue(changed)),
                attribute(kAttrResponseOrigin, mappedValue(other))}),
       other},
      {"origin claiming IPv4 with twenty bytes gives way to source address", true,
       message(0x0101, kId,
               {attribute(kAttrResponseOrigin, v6ClaimingV4),
                attribute(kAttrSourceAddress, mappedValue(changed))}),
       changed},
      {"origin claiming IPv6 with eight bytes", true,
       message(0x0101, kId, {attribute(kAttrResponseOrigin, v4ClaimingV6)}), std::nullopt},
      {"neither", true, message(0x0101, kId), std::nullopt},
  };
  for (const Case& c : cases) {
    auto decoded = decodeStunMessage({c.datagram.data(), c.datagram.size()});
    ASSERT_TRUE(decoded.ok()) << c.name;
    const std::optional<Endpoint> got = read(c, *decoded);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->text(), c.expected->text()) << c.name;
    }
  }
}

TEST(BindingReply, EveryTruncatedPrefixIsRejected) {
  const Bytes good = message(
      0x0101, kId,
      {attribute(kAttrMappedAddress, mappedValue(endpointOf({198, 51, 100, 7}, 1))),
       attribute(kAttrXorMappedAddress, xorMappedValue(endpointOf({192, 0, 2, 1}, 2), kId))});
  ASSERT_EQ(readReply(good), "192.0.2.1:2");
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_EQ(readReply(Bytes(good.begin(), good.begin() + n)), "undecodable") << n << " bytes";
  }
}

}  // namespace
}  // namespace zelvo
