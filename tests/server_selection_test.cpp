// Which two servers a run uses, from tables of what each listed server answered: no sockets.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "detect/servers/discovery.h"
#include "detect/servers/discovery_in_order.h"
#include "detect/servers/server_lists.h"
#include "detect/servers/server_selection.h"
#include "tests/stun_bytes.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::endpointOf;

// What a server names as its other address, against its own 192.0.2.n:3478.
enum class Other { None, Both, SameIp, SamePort };

Endpoint serverAt(std::uint8_t n) {
  return endpointOf({192, 0, 2, n}, 3478);
}

std::optional<Endpoint> otherOf(std::uint8_t n, Other other) {
  switch (other) {
    case Other::None:
      return std::nullopt;
    case Other::Both:
      return endpointOf({198, 51, 100, n}, 3479);
    case Other::SameIp:
      return endpointOf({192, 0, 2, n}, 3479);
    case Other::SamePort:
      return endpointOf({198, 51, 100, n}, 3478);
  }
  return std::nullopt;
}

std::vector<std::string> namesOf(const std::vector<ServerInUse>& servers) {
  std::vector<std::string> names;
  for (const ServerInUse& s : servers)
    names.push_back(s.name);
  return names;
}

TEST(ServerSelection, OnlyAnOtherAddressThatDiffersInBothCanTestFiltering) {
  const Endpoint server = serverAt(1);
  EXPECT_TRUE(canTestFiltering(server, otherOf(1, Other::Both)));
  EXPECT_FALSE(canTestFiltering(server, otherOf(1, Other::None)));
  EXPECT_FALSE(canTestFiltering(server, otherOf(1, Other::SameIp)));
  EXPECT_FALSE(canTestFiltering(server, otherOf(1, Other::SamePort)));
  EXPECT_FALSE(canTestFiltering(server, server));
}

TEST(ServerSelection, TwoThatCanTestFilteringFirstThenHeldBackOnesInListOrder) {
  struct Case {
    const char* what;
    std::vector<Other> answered;  // server n+1 answered naming this, in list order
    std::vector<std::string> chosen;
    std::vector<bool> offered;  // what offer() said of each
    bool complete;              // no later answer could change the choice
  };
  const std::vector<Case> cases = {
      {"none answered", {}, {}, {}, false},
      {"two able ones pass over those held back before them",
       {Other::None, Other::Both, Other::SameIp, Other::Both},
       {"s2", "s4"},
       {false, true, false, true},
       true},
      {"one able one leads the first held back",
       {Other::SamePort, Other::Both, Other::None},
       {"s2", "s1"},
       {false, true, false},
       false},
      {"none able: the first two in list order",
       {Other::None, Other::SameIp, Other::SamePort},
       {"s1", "s2"},
       {false, false, false},
       false},
      {"a third able one is passed over",
       {Other::Both, Other::Both, Other::Both},
       {"s1", "s2"},
       {true, true, true},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerSelection selection;
    std::vector<bool> offered;
    for (std::size_t i = 0; i < c.answered.size(); ++i) {
      const auto n = static_cast<std::uint8_t>(i + 1);
      offered.push_back(
          selection.offer({"s" + std::to_string(n), serverAt(n), otherOf(n, c.answered[i])}));
    }
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(namesOf(selection.chosen()), c.chosen);
    EXPECT_EQ(selection.complete(), c.complete);
  }
}

TEST(ServerSelection, TheLeaderIsTheFirstAbleOneElseTheFirstHeldBack) {
  ServerSelection selection;
  EXPECT_EQ(selection.leading(), nullptr);
  selection.offer({"held", serverAt(1), otherOf(1, Other::None)});
  ASSERT_NE(selection.leading(), nullptr);
  EXPECT_EQ(selection.leading()->name, "held");
  selection.offer({"able", serverAt(2), otherOf(2, Other::Both)});
  EXPECT_EQ(selection.leading()->name, "able");
}

// A listed server for discoverInOrder: where its name resolves, and what it answers.
struct Listed {
  std::string name;
  std::optional<Endpoint> at;                      // none: the name did not resolve
  std::optional<std::optional<Endpoint>> answers;  // none: silent; else the other address named
};

struct Discovered {
  InOrderDiscovery found;
  std::vector<std::string> probed;
  std::vector<MessageId> trace;
};

Discovered discover(const std::vector<Listed>& list) {
  std::vector<NameResolution> names;
  std::map<std::string, std::optional<std::optional<Endpoint>>> answers;
  for (const Listed& l : list) {
    NameResolution n{l.name};
    if (l.at)
      n.endpoint = *l.at;
    names.push_back(std::move(n));
    answers[l.name] = l.answers;
  }
  Discovered out;
  const ServerProbe probe = [&](const std::string& name,
                                const Endpoint& endpoint) -> std::optional<ServerInUse> {
    out.probed.push_back(name);
    const auto& answer = answers.at(name);
    if (!answer)
      return std::nullopt;
    return ServerInUse{name, endpoint, *answer};
  };
  const TraceSink trace = [&out](const Message& line) { out.trace.push_back(line.id()); };
  out.found = discoverInOrder(names, probe, trace);
  return out;
}

TEST(DiscoveryInOrder, StopsOnceTwoThatCanTestFilteringHaveAnswered) {
  const Discovered d = discover({
      {"silent", serverAt(1), std::nullopt},
      {"held", serverAt(2), std::optional<Endpoint>()},
      {"first", serverAt(3), otherOf(3, Other::Both)},
      {"second", serverAt(4), otherOf(4, Other::Both)},
      {"never", serverAt(5), otherOf(5, Other::Both)},
  });
  EXPECT_EQ(namesOf(d.found.servers), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(d.probed, (std::vector<std::string>{"silent", "held", "first", "second"}));
  // The silent one was sent to as well: what later answers from there prove depends on it.
  EXPECT_EQ(d.found.contacted,
            (std::vector<Endpoint>{serverAt(1), serverAt(2), serverAt(3), serverAt(4)}));
  EXPECT_EQ(d.trace, std::vector<MessageId>{MessageId::ClassicHeldBackNoOtherAddress});
}

TEST(DiscoveryInOrder, NamesItCannotOrNeedNotAskAreSkippedOnTheTrace) {
  // "alias" resolves to the primary again; "sibling" sits on the primary's other address, where
  // asking it before Test 2 would open an address-filtering NAT to Test 2's answer.
  const Discovered d = discover({
      {"unresolved", std::nullopt, std::nullopt},
      {"primary", serverAt(1), otherOf(1, Other::SamePort)},
      {"alias", serverAt(1), otherOf(1, Other::SamePort)},
      {"sibling", endpointOf({198, 51, 100, 1}, 3478), otherOf(7, Other::Both)},
  });
  EXPECT_EQ(namesOf(d.found.servers), std::vector<std::string>{"primary"});
  EXPECT_EQ(d.probed, std::vector<std::string>{"primary"});
  EXPECT_EQ(d.trace, (std::vector<MessageId>{
                         MessageId::ClassicCannotResolve, MessageId::ClassicHeldBackOtherAddress,
                         MessageId::ClassicAlreadyTried, MessageId::ClassicSharesOtherAddress}));
}

// A family's diagnosis passes over the other family's addresses and says so in the run's
// language, and over an address a name listed earlier already gave.
TEST(ServerResolution, AddressesOfAnotherFamilyOrTriedAlreadyAreSkippedOnTheTrace) {
  ServerListOptions options;
  options.servers = {"192.0.2.1:3478", "[2001:db8::1]:3478", "[2001:db8::1]:3478"};
  options.accept = [](const Endpoint& e) { return !e.address.isV4(); };
  options.nat64.hasRoute = [](const IpAddress&) { return true; };  // whatever this host's routes
  std::vector<Message> trace;
  options.trace = [&trace](const Message& line) { trace.push_back(line); };
  const std::vector<Resolved> resolved = resolveServers(options);
  ASSERT_EQ(resolved.size(), 1u);
  EXPECT_EQ(resolved[0].endpoint.text(), "[2001:db8::1]:3478");
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].id(), MessageId::TraceNotOfFamily);
  EXPECT_EQ(test::english(trace[0]),
            "192.0.2.1:3478: cannot resolve (not an address of this family: 192.0.2.1:3478)");
  EXPECT_EQ(say(trace[0], Language::Chinese).find("family"), std::string::npos);
  EXPECT_EQ(trace[1].id(), MessageId::TraceTriedAlready);
}

TEST(ServerLists, TheIpv6ServersComeOnlyWithTheBuiltInList) {
  EXPECT_EQ(ipv6ServersBeside(stunServers), stunServersV6);
  EXPECT_TRUE(ipv6ServersBeside({"stun.example.org:3478"}).empty());
  EXPECT_TRUE(ipv6ServersBeside({}).empty());
}

}  // namespace
}  // namespace zelvo
