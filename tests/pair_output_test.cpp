// The pair test's answer shows the TCP attempt beside the UDP path, in words and in the JSON member
// `tcp`, whatever the attempt came to.
#include <gtest/gtest.h>

#include <string>

#include "console/pair_output.h"

namespace zelvo {
namespace {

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
      {"silence",
       {},
       code(41000),
       R"("tcp":{"result":"no-direct-path","pair":null,"rtt_ms":null,"connections":0,"reasons":["nothing came back)",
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
