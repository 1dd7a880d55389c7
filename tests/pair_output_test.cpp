// The pair test's answer, from recorded values: the words and JSON for a path the hard-NAT method
// found, and the TCP attempt beside the UDP path (the member `tcp`), whatever it came to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/pair_output.h"

namespace zelvo {
namespace {

PairOutcome foundBy(HardNatRole role) {
  PairOutcome o;
  o.prediction =
      predictWithHardNat(predictPair(NatSummary::PortRestrictedCone, NatSummary::Symmetric),
                         NatSummary::PortRestrictedCone, NatSummary::Symmetric, true);
  const Endpoint peer{IpAddress::v4({203, 0, 113, 10}), 40123};
  o.record.pair = Candidate{CandidateKind::PeerReflexive, peer};
  o.record.seenAs = Endpoint{IpAddress::v4({203, 0, 113, 6}), 40000};
  o.verdict.result = PairResult::Direct;
  HardNatRecord h;
  h.role = role;
  h.probes = role == HardNatRole::Prober ? 143 : 0;
  h.mappings = role == HardNatRole::Opener ? 256 : 0;
  h.met = peer;
  h.foundAfter = std::chrono::milliseconds(795);
  o.hardNat = h;
  return o;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(PairOutput, TheHardNatMethodSaysHowItFoundThePath) {
  EXPECT_TRUE(hasLine(pairText(foundBy(HardNatRole::Prober), Language::English),
                      "Found by the hard-NAT method: 143 probes, 795 ms"));
  EXPECT_TRUE(hasLine(pairText(foundBy(HardNatRole::Opener), Language::English),
                      "Found by the hard-NAT method: one of 256 mappings met, 795 ms"));
  PairOutcome plain = foundBy(HardNatRole::Prober);
  plain.hardNat.reset();
  for (const std::string& line : pairText(plain, Language::English))
    EXPECT_EQ(line.find("hard-NAT"), std::string::npos) << line;
}

TEST(PairOutput, TheJsonNamesTheMethodAndItsCounts) {
  PairSide side;
  side.code.nat = NatSummary::PortRestrictedCone;
  PairCode peer;
  peer.nat = NatSummary::Symmetric;
  const struct {
    std::optional<HardNatRole> role;
    const char* members;
  } cases[] = {
      {HardNatRole::Prober, R"("method":"birthday","probes":143,"mappings":null)"},
      {HardNatRole::Opener, R"("method":"birthday","probes":null,"mappings":256)"},
      {std::nullopt, R"("method":"checks","probes":null,"mappings":null)"},
  };
  for (const auto& c : cases) {
    PairOutcome o = foundBy(c.role.value_or(HardNatRole::Prober));
    if (!c.role)
      o.hardNat.reset();
    const std::string json = pairJson(side, peer, o, Language::Chinese);
    EXPECT_NE(json.find(c.members), std::string::npos) << json;
  }
  const std::string json = pairJson(side, peer, foundBy(HardNatRole::Prober), Language::English);
  EXPECT_NE(json.find(R"("prediction":{"result":"direct","reason":"one NAT changes the port)"),
            std::string::npos)
      << json;
}

const Endpoint kOurs{IpAddress::v4({203, 0, 113, 6}), 40000};
const Endpoint kTheirs{IpAddress::v4({203, 0, 113, 10}), 41000};

PairCode code(std::uint16_t tcpPort) {
  PairCode c;
  c.nat = NatSummary::PortRestrictedCone;
  c.tcpPort = tcpPort;
  c.candidates.push_back({CandidateKind::ServerReflexive, kOurs});
  return c;
}

TEST(PairOutput, TheTcpAttemptBesideUdp) {
  TcpRecord direct;
  direct.connected = direct.peerRequestHeard = direct.peerAnswerHeard = true;
  direct.pair = kTheirs;
  direct.seenAs = kOurs;
  direct.rtt = std::chrono::microseconds(1500);
  direct.attempts = 1;
  TcpRecord silent;
  silent.attempts = 2;
  PairCode old = code(0);
  old.udpOnlyVersion = true;
  const struct {
    const char* name;
    TcpRecord record;
    PairCode peer;
    const char* json;  // the member as written
    const char* line;  // one of the lines in English
  } cases[] = {
      {"direct", direct, code(41000),
       R"("tcp":{"result":"direct","pair":{"local":"203.0.113.6:40000","remote":"203.0.113.10:41000"},"rtt_ms":1.5,"connections":1,"reasons":[]})",
       "TCP: a direct connection works too: 203.0.113.6:40000 <-> 203.0.113.10:41000, round trip "
       "1.5 ms"},
      {"a zn1 code",
       {},
       old,
       R"("tcp":{"result":"not-tried","pair":null,"rtt_ms":null,"connections":0,"reasons":["the friend's code is a zn1 code)",
       "TCP: not tried"},
      {"silence", silent, code(41000),
       R"("tcp":{"result":"no-direct-path","pair":null,"rtt_ms":null,"connections":2,"reasons":["nothing came back)",
       "  - nothing came back to the connections: they were dropped on the way"},
  };
  PairSide side;
  side.code = code(40000);
  for (const auto& c : cases) {
    PairOutcome outcome;
    outcome.tcpRecord = c.record;
    outcome.tcp = decideTcp(c.record, side.code, c.peer);
    const std::string json = pairJson(side, c.peer, outcome, Language::English);
    EXPECT_NE(json.find(c.json), std::string::npos) << c.name << ": " << json;
    EXPECT_NE(json.find(R"("tcp_port":40000)"), std::string::npos) << c.name;
    bool found = false;
    for (const std::string& line : pairText(outcome, Language::English))
      found = found || line == c.line;
    EXPECT_TRUE(found) << c.name;
  }
}

}  // namespace
}  // namespace zelvo
