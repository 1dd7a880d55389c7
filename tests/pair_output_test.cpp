// The pair test's words and JSON for a path the hard-NAT method found, from recorded values.
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
}  // namespace zelvo
