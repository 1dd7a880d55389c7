// MESSAGE-INTEGRITY and FINGERPRINT against RFC 5769's sample messages, and our own messages read
// back the way a peer reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/base/hmac_sha1.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_integrity.h"

namespace zelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// RFC 5769 section 2.1: a request with short-term credentials, padded with spaces.
const Bytes kSampleRequest = {
    0x00, 0x01, 0x00, 0x58, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x10, 0x53, 0x54, 0x55, 0x4e, 0x20, 0x74, 0x65, 0x73,
    0x74, 0x20, 0x63, 0x6c, 0x69, 0x65, 0x6e, 0x74, 0x00, 0x24, 0x00, 0x04, 0x6e, 0x00, 0x01, 0xff,
    0x80, 0x29, 0x00, 0x08, 0x93, 0x2f, 0xf9, 0xb1, 0x51, 0x26, 0x3b, 0x36, 0x00, 0x06, 0x00, 0x09,
    0x65, 0x76, 0x74, 0x6a, 0x3a, 0x68, 0x36, 0x76, 0x59, 0x20, 0x20, 0x20, 0x00, 0x08, 0x00, 0x14,
    0x9a, 0xea, 0xa7, 0x0c, 0xbf, 0xd8, 0xcb, 0x56, 0x78, 0x1e, 0xf2, 0xb5, 0xb2, 0xd3, 0xf2, 0x49,
    0xc1, 0xb5, 0x71, 0xa2, 0x80, 0x28, 0x00, 0x04, 0xe5, 0x7a, 0x3b, 0xcf};
// Section 2.2: the IPv4 response, mapped address 192.0.2.1:32853.
const Bytes kSampleResponse = {
    0x01, 0x01, 0x00, 0x3c, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x0b, 0x74, 0x65, 0x73, 0x74, 0x20, 0x76, 0x65, 0x63,
    0x74, 0x6f, 0x72, 0x20, 0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xa1, 0x47, 0xe1, 0x12, 0xa6, 0x43,
    0x00, 0x08, 0x00, 0x14, 0x2b, 0x91, 0xf5, 0x99, 0xfd, 0x9e, 0x90, 0xc3, 0x8c, 0x74, 0x89, 0xf9,
    0x2a, 0xf9, 0xba, 0x53, 0xf0, 0x6b, 0xe7, 0xd7, 0x80, 0x28, 0x00, 0x04, 0xc0, 0x7d, 0x4c, 0x96};
const std::string kSamplePassword = "VOkJxbRl1RmTxUk/WvJxBt";

std::string hex(const Sha1Digest& digest) {
  std::string out;
  for (std::uint8_t byte : digest) {
    out += "0123456789abcdef"[byte >> 4];
    out += "0123456789abcdef"[byte & 0xf];
  }
  return out;
}

// RFC 2202's cases, among them a key longer than SHA-1's 64-byte block (hashed first), and the
// empty key and message a library may treat as "none".
TEST(HmacSha1, KnownDigests) {
  const struct {
    const char* name;
    Bytes key;
    Bytes data;
    const char* digest;
  } cases[] = {
      {"RFC 2202 case 1", Bytes(20, 0x0b), text("Hi There"),
       "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"RFC 2202 case 2", text("Jefe"), text("what do ya want for nothing?"),
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"RFC 2202 case 6, key past the block", Bytes(80, 0xaa),
       text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {"empty key and message", Bytes(), Bytes(), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
  };
  for (const auto& c : cases) {
    const auto digest = hmacSha1(c.key, c.data);
    ASSERT_TRUE(digest) << c.name << ": " << digest.error().message();
    EXPECT_EQ(hex(*digest), c.digest) << c.name;
  }
}

TEST(StunIntegrity, Rfc5769SamplesVerify) {
  const Bytes key = text(kSamplePassword);
  for (const Bytes* sample : {&kSampleRequest, &kSampleResponse}) {
    EXPECT_TRUE(verifyMessageIntegrity(*sample, key));
    EXPECT_TRUE(verifyFingerprint(*sample));
    EXPECT_FALSE(verifyMessageIntegrity(*sample, text("VOkJxbRl1RmTxUk/WvJxBT")));
  }
  auto response = decodeStunMessage(kSampleResponse);
  ASSERT_TRUE(response);
  const auto mapped = readXorMappedAddress(*response);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->text(), "192.0.2.1:32853");
  // Our encoder gives the sample's bytes for the same address and transaction.
  EXPECT_EQ(xorMappedAddressValue(*mapped, response->transactionId),
            Bytes({0x00, 0x01, 0xa1, 0x47, 0xe1, 0x12, 0xa6, 0x43}));
}

// Every single-bit flip of the signed part breaks one check or the other; the padding of the
// USERNAME (bytes 73-75) is covered too.
TEST(StunIntegrity, AnyFlippedBitIsRefused) {
  const Bytes key = text(kSamplePassword);
  for (std::size_t at = 0; at < kSampleRequest.size(); ++at) {
    Bytes copy = kSampleRequest;
    copy[at] ^= 0x01;
    EXPECT_FALSE(verifyMessageIntegrity(copy, key) && verifyFingerprint(copy)) << "byte " << at;
  }
}

TEST(StunIntegrity, OwnMessagesReadBack) {
  const Bytes key = text("secret");
  StunRequest request;
  request.setType(kStunBindingRequest);
  ASSERT_FALSE(request.newTransactionId().failed());
  request.addAttribute(kAttrUsername, text("a:b"));
  ASSERT_FALSE(addMessageIntegrity(request, key).failed());
  addFingerprint(request);
  const Bytes bytes(request.raw().begin(), request.raw().end());
  EXPECT_TRUE(verifyMessageIntegrity(bytes, key));
  EXPECT_TRUE(verifyFingerprint(bytes));
  EXPECT_FALSE(verifyMessageIntegrity(bytes, text("secreT")));
}

// What must never pass: no integrity at all, an attribute slipped in after it, truncation, a
// message longer than the bound.
TEST(StunIntegrity, RefusesWhatIsNotCovered) {
  const Bytes key = text(kSamplePassword);
  // No MESSAGE-INTEGRITY at all.
  StunRequest bare;
  bare.setType(kStunBindingRequest);
  addFingerprint(bare);
  EXPECT_FALSE(verifyMessageIntegrity(Bytes(bare.raw().begin(), bare.raw().end()), key));
  // An unsigned attribute after MESSAGE-INTEGRITY, the length adjusted.
  Bytes appended(kSampleRequest.begin(), kSampleRequest.end() - 8);
  for (std::uint8_t b : {0x00, 0x06, 0x00, 0x04, 0x41, 0x41, 0x41, 0x41})
    appended.push_back(b);
  EXPECT_FALSE(verifyMessageIntegrity(appended, key));
  // Cut short anywhere.
  for (std::size_t size = 0; size < kSampleRequest.size(); ++size) {
    const Bytes cut(kSampleRequest.begin(), kSampleRequest.begin() + static_cast<long>(size));
    EXPECT_FALSE(verifyMessageIntegrity(cut, key)) << size;
  }
  Bytes huge = kSampleRequest;
  huge.resize(kMaxVerifiedMessage + 1, 0);
  EXPECT_FALSE(verifyMessageIntegrity(huge, key));
  EXPECT_FALSE(verifyFingerprint(huge));
}

TEST(Crc32, CheckValue) {
  EXPECT_EQ(crc32(text("123456789")), 0xCBF43926u);
}

}  // namespace
}  // namespace zelvo
