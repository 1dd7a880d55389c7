// The pasted code: what goes out reads back the same, and whatever a chat or a stranger hands in
// is refused with the right reason.
#include <gtest/gtest.h>

#include <string>

#include "detect/pair/pair_code.h"

namespace zelvo {
namespace {

Endpoint v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
  return Endpoint{IpAddress::v4({a, b, c, d}), port};
}

PairCode sampleCode() {
  PairCode code;
  for (std::size_t i = 0; i < code.session.size(); ++i)
    code.session[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (std::size_t i = 0; i < code.secret.size(); ++i)
    code.secret[i] = static_cast<std::uint8_t>(i * 17);
  code.nat = NatSummary::PortRestrictedCone;
  code.candidates = {{CandidateKind::Host, v4(10, 0, 0, 2, 40000)},
                     {CandidateKind::ServerReflexive, v4(203, 0, 113, 2, 40000)}};
  code.tcpPort = 40001;
  return code;
}

void expectSame(const PairCode& a, const PairCode& b) {
  EXPECT_EQ(a.session, b.session);
  EXPECT_EQ(a.secret, b.secret);
  EXPECT_EQ(a.nat, b.nat);
  EXPECT_EQ(a.candidates, b.candidates);
  EXPECT_EQ(a.tcpPort, b.tcpPort);
  EXPECT_EQ(a.udpOnlyVersion, b.udpOnlyVersion);
}

TEST(PairCode, RoundTripAndLength) {
  const PairCode code = sampleCode();
  const std::string text = encodePairCode(code);
  EXPECT_TRUE(text.starts_with("zn2"));
  EXPECT_LT(text.size(), 160u);  // two IPv4 candidates fit a chat line
  EXPECT_EQ(text.find_first_of(" \t\r\n"), std::string::npos);
  const CodeReading back = decodePairCode(text);
  ASSERT_TRUE(back.code);
  expectSame(*back.code, code);
}

TEST(PairCode, Ipv6AndTheCandidateLimit) {
  PairCode code = sampleCode();
  std::array<std::uint8_t, 16> a{0x20, 0x01, 0x0d, 0xb8};
  a[15] = 7;
  code.candidates.push_back({CandidateKind::Host, Endpoint{IpAddress::v6(a), 5000}});
  code.candidates.push_back({CandidateKind::PeerReflexive, v4(198, 51, 100, 1, 9)});  // not sent
  const CodeReading back = decodePairCode(encodePairCode(code));
  ASSERT_TRUE(back.code);
  ASSERT_EQ(back.code->candidates.size(), 3u);
  EXPECT_EQ(back.code->candidates[2].endpoint.text(), "[2001:db8::7]:5000");

  while (code.candidates.size() < 20)
    code.candidates.push_back({CandidateKind::Predicted, v4(203, 0, 113, 2, 41000)});
  const CodeReading capped = decodePairCode(encodePairCode(code));
  ASSERT_TRUE(capped.code);
  EXPECT_EQ(capped.code->candidates.size(), kMaxCodeCandidates);
}

// A code of the version before the TCP port still reads, for the UDP test alone; the two layouts
// differ by the port's two bytes, so a zn1 body under the zn2 tag (or the other way) does not read.
TEST(PairCode, TheUdpOnlyVersionStillReads) {
  PairCode old = sampleCode();
  old.udpOnlyVersion = true;
  old.tcpPort = 0;
  const std::string text = encodePairCode(old);
  EXPECT_TRUE(text.starts_with("zn1"));
  EXPECT_EQ(text.size() + 4, encodePairCode(sampleCode()).size());
  const CodeReading back = decodePairCode(text);
  ASSERT_TRUE(back.code);
  expectSame(*back.code, old);
  EXPECT_FALSE(decodePairCode("zn2" + text.substr(3)).code);
  EXPECT_FALSE(decodePairCode("zn1" + encodePairCode(sampleCode()).substr(3)).code);
  EXPECT_EQ(decodePairCode(text + text).problem->id(), MessageId::PairCodeTwice);

  PairCode noTcp = sampleCode();
  noTcp.tcpPort = 0;  // a side that could not open its TCP socket still gives a zn2 code
  const CodeReading none = decodePairCode(encodePairCode(noTcp));
  ASSERT_TRUE(none.code);
  EXPECT_EQ(none.code->tcpPort, 0);
  EXPECT_FALSE(none.code->udpOnlyVersion);
}

// What a chat client does to a pasted line is undone.
TEST(PairCode, ToleratesWhatChatsAdd) {
  const std::string text = encodePairCode(sampleCode());
  std::string upper = text;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& pasted :
       {"  " + text + "\r\n", "\"" + text + "\"", "'" + text + "'", "`" + text + "`",
        "\xE2\x80\x9C" + text + "\xE2\x80\x9D", " \"  " + text + " \" ", upper}) {
    const CodeReading back = decodePairCode(pasted);
    ASSERT_TRUE(back.code) << pasted;
    expectSame(*back.code, sampleCode());
  }
}

TEST(PairCode, RefusesWithTheReason) {
  const std::string text = encodePairCode(sampleCode());
  std::string flipped = text;
  flipped[20] = flipped[20] == '0' ? '1' : '0';
  std::string longLine(kMaxCodeLine + 1, 'a');
  const struct {
    std::string line;
    MessageId why;
  } cases[] = {
      {"", MessageId::PairCodeEmpty},
      {"   \t", MessageId::PairCodeEmpty},
      {"hello there", MessageId::PairCodeMalformed},
      {"zn3" + text.substr(3), MessageId::PairCodeOtherVersion},
      {"zn9abcdef", MessageId::PairCodeOtherVersion},
      {flipped, MessageId::PairCodeDamaged},
      {text.substr(0, text.size() - 1), MessageId::PairCodeTruncated},  // odd digit count
      {text.substr(0, text.size() - 2), MessageId::PairCodeTruncated},  // a byte short
      {text.substr(0, 60), MessageId::PairCodeTruncated},  // what a narrow chat window shows
      {text + "00", MessageId::PairCodeDamaged},
      {text + "0", MessageId::PairCodeDamaged},
      {text.substr(0, 10) + "zz" + text.substr(12), MessageId::PairCodeDamaged},
      {text + text, MessageId::PairCodeTwice},
      {text + " " + text, MessageId::PairCodeTwice},
      {"zn1", MessageId::PairCodeTruncated},
      {"zn2", MessageId::PairCodeTruncated},
      {longLine, MessageId::PairCodeMalformed},
  };
  for (const auto& c : cases) {
    const CodeReading r = decodePairCode(c.line);
    EXPECT_FALSE(r.code) << c.line;
    ASSERT_TRUE(r.problem) << c.line;
    EXPECT_EQ(r.problem->id(), c.why) << c.line;
  }
}

// Well-formed and correctly checksummed, yet not a code to act on.
TEST(PairCode, RefusesBadFieldsEvenWithAGoodChecksum) {
  PairCode none = sampleCode();
  none.candidates.clear();
  EXPECT_EQ(decodePairCode(encodePairCode(none)).problem->id(), MessageId::PairCodeNoCandidates);
  PairCode zeroPort = sampleCode();
  zeroPort.candidates[0].endpoint.port = 0;
  EXPECT_FALSE(decodePairCode(encodePairCode(zeroPort)).code);
  PairCode unspecified = sampleCode();
  unspecified.candidates[0].endpoint = v4(0, 0, 0, 0, 1);
  EXPECT_FALSE(decodePairCode(encodePairCode(unspecified)).code);
  // No peer is reached at a group or broadcast address: a code naming one would only have the
  // checks land on every host of a network.
  for (const Endpoint& target : {v4(224, 0, 0, 251, 5353), v4(239, 255, 255, 250, 1900),
                                 v4(255, 255, 255, 255, 9), v4(0, 1, 2, 3, 9)}) {
    PairCode group = sampleCode();
    group.candidates[0].endpoint = target;
    EXPECT_FALSE(decodePairCode(encodePairCode(group)).code) << target.text();
  }
  PairCode v6Group = sampleCode();
  std::array<std::uint8_t, 16> allNodes{0xff, 0x02};
  allNodes[15] = 1;
  v6Group.candidates[0].endpoint = Endpoint{IpAddress::v6(allNodes), 5353};
  EXPECT_FALSE(decodePairCode(encodePairCode(v6Group)).code);
}

}  // namespace
}  // namespace zelvo
