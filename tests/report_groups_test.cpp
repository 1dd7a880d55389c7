// Each test group of the report on its own against the loopback fake server: it asks the server it
// is handed, at the addresses that server named and nowhere else, and reads back what came.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "detect/net/tcp_opening.h"
#include "detect/report/filtering_group.h"
#include "detect/report/hairpin_group.h"
#include "detect/report/mapping_group.h"
#include "detect/report/report_groups.h"
#include "tests/fake_stun_server.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::Behaviour;
using test::FakeStunServer;
using test::ReceivedRequest;
using test::rfc3489;
using test::ScriptedReply;
using test::Source;

const GroupHost kAnyIpv4{test::endpointOf({0, 0, 0, 0}, 0), "0.0.0.0:0", std::nullopt};

// The server as discovery would hand it over, naming the other address a case gives it.
ServerInUse inUse(const FakeStunServer& server, std::optional<Source> alternate) {
  ServerInUse s{server.name(), server.primary(), std::nullopt};
  if (alternate)
    s.alternate = server.address(*alternate);
  return s;
}

std::set<Source> askedAt(const FakeStunServer& server) {
  std::set<Source> at;
  for (const ReceivedRequest& r : server.requests())
    at.insert(r.at);
  return at;
}

// The groups are handed their servers: the one under test here is not the first one made.
TEST(ReportGroups, MappingAsksWhatTheServerItIsHandedNamesThenTheSecond) {
  struct Case {
    const char* what;
    std::optional<Source> alternate;
    bool withSecond;
    std::set<Source> asked;
  };
  const Case cases[] = {
      {"other address and port",
       Source::OtherBoth,
       true,
       {Source::Primary, Source::OtherAddress, Source::OtherBoth, Source::OtherPort}},
      {"other address, same port",
       Source::OtherAddress,
       true,
       {Source::Primary, Source::OtherAddress}},
      {"same address, other port", Source::OtherPort, true, {Source::Primary, Source::OtherPort}},
      {"no other address", std::nullopt, true, {Source::Primary}},
      {"no second server",
       Source::OtherBoth,
       false,
       {Source::Primary, Source::OtherAddress, Source::OtherBoth, Source::OtherPort}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStunServer secondServer(rfc3489(Behaviour()));
    FakeStunServer tested(rfc3489(Behaviour()));
    const ServerInUse primary = inUse(tested, c.alternate);
    const ServerInUse second = inUse(secondServer, Source::OtherBoth);
    Pacer pacer;
    TransactionEngine engine(Clock::now() + 2s, pacer);
    MappingGroup group;
    ASSERT_FALSE(group.start(engine, kAnyIpv4, primary, c.withSecond ? &second : nullptr).failed());
    ASSERT_FALSE(engine.run().failed());
    const MappingObservations m = group.observations(engine);

    EXPECT_EQ(askedAt(tested), c.asked);
    EXPECT_EQ(test::transactionsIn(tested.requests()), c.asked.size());
    EXPECT_EQ(m.primary, tested.primary());
    EXPECT_EQ(m.alternate, primary.alternate);
    const auto from = [](const Seen& seen) {
      return seen ? std::optional<Endpoint>(seen->from) : std::nullopt;
    };
    const auto answeredFrom = [&](Source at) {
      return c.asked.count(at) ? std::optional<Endpoint>(tested.address(at)) : std::nullopt;
    };
    EXPECT_EQ(from(m.toPrimary), tested.primary());
    EXPECT_EQ(from(m.toAlternateAddress), answeredFrom(Source::OtherAddress));
    EXPECT_EQ(from(m.toAlternateBoth), answeredFrom(Source::OtherBoth));
    EXPECT_EQ(from(m.toAlternatePort), answeredFrom(Source::OtherPort));
    if (c.withSecond) {
      EXPECT_EQ(m.second, secondServer.primary());
      EXPECT_EQ(from(m.toSecondServer), secondServer.primary());
      EXPECT_EQ(askedAt(secondServer), std::set<Source>{Source::Primary});
      EXPECT_EQ(test::transactionsIn(secondServer.requests()), 1u);
    } else {
      EXPECT_FALSE(m.second);
      EXPECT_FALSE(m.toSecondServer);
      EXPECT_TRUE(secondServer.requests().empty());
    }

    // Without a NAT every answer names the group's own socket, the port sequence included.
    auto bound = engine.socket(group.socket()).localEndpoint();
    ASSERT_TRUE(bound.ok()) << bound.error().message();
    ASSERT_TRUE(m.local);
    EXPECT_EQ(m.local->port, bound->port);
    const std::size_t requests = c.asked.size() + (c.withSecond ? 1 : 0);
    EXPECT_EQ(m.portsInSendOrder, std::vector<std::optional<std::uint16_t>>(requests, bound->port));
    EXPECT_EQ(portSequenceOf(m), std::vector<std::uint16_t>(requests, bound->port));
  }
}

// The first socket is another group's: its answer from the server, handed over, is half of what
// the probes wait for.
TEST(ReportGroups, HairpinProbesOnlyOnceBothSocketsKnowTheirMapping) {
  struct Case {
    const char* what;
    bool answersFirst, answersPartner;
  };
  const Case cases[] = {
      {"both answered", true, true},
      {"the first socket unanswered", false, true},
      {"the partner unanswered", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto firstPort = std::make_shared<std::atomic<int>>(-1);
    const test::Responder honest = rfc3489(Behaviour());
    FakeStunServer server([=](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
      const bool fromFirst = r.client.port == *firstPort;
      if (fromFirst ? !c.answersFirst : !c.answersPartner)
        return {};
      return honest(r);
    });
    const ServerInUse primary = inUse(server, Source::OtherBoth);
    Pacer pacer;
    TransactionEngine engine(Clock::now() + 600ms, pacer);
    const std::size_t first = engine.addSocket(test::clientSocket());
    auto firstBound = engine.socket(first).localEndpoint();
    ASSERT_TRUE(firstBound.ok()) << firstBound.error().message();
    *firstPort = firstBound->port;
    HairpinGroup group;
    engine.request(first, primary.endpoint, false, false, primary.name, group.firstAnswered());
    ASSERT_FALSE(group.start(engine, kAnyIpv4, primary, first).failed());
    ASSERT_FALSE(engine.run().failed());
    const HairpinObservations hairpin = group.observations(engine);

    EXPECT_EQ(hairpin.firstMapped.has_value(), c.answersFirst);
    if (hairpin.firstMapped) {
      EXPECT_EQ(hairpin.firstMapped->port, firstBound->port);
    }
    EXPECT_EQ(hairpin.secondMapped.has_value(), c.answersPartner);
    // Loopback hairpins whatever was sent: only a probe that never left can fail to arrive.
    EXPECT_EQ(hairpin.arrived, c.answersFirst && c.answersPartner);
    EXPECT_FALSE(hairpin.notSent);
    EXPECT_EQ(test::transactionsIn(server.requests()), 2u);
  }
}

// The filtering socket contacts the server's own address and port alone, and asks for changes
// only of a server whose other address differs in both.
TEST(ReportGroups, FilteringAsksThePrimaryAloneAndChangesOnlyWhereBothDiffer) {
  struct Case {
    const char* what;
    std::optional<Source> alternate;
    bool changes;
  };
  const Case cases[] = {
      {"other address and port", Source::OtherBoth, true},
      {"other port alone", Source::OtherPort, false},
      {"other address alone", Source::OtherAddress, false},
      {"no other address", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStunServer server(rfc3489(Behaviour()));
    const ServerInUse primary = inUse(server, c.alternate);
    Pacer pacer;
    TransactionEngine engine(Clock::now() + 2s, pacer);
    FilteringGroup group;
    ASSERT_FALSE(group.start(engine, kAnyIpv4, primary).failed());
    ASSERT_FALSE(engine.run().failed());
    const FilteringObservations f = group.observations(engine, MappingObservations{});

    EXPECT_EQ(askedAt(server), std::set<Source>{Source::Primary});
    EXPECT_EQ(test::transactionsIn(server.requests()), c.changes ? 3u : 1u);
    EXPECT_EQ(f.primary, server.primary());
    EXPECT_EQ(f.alternate, primary.alternate);
    ASSERT_TRUE(f.binding);
    EXPECT_EQ(f.binding->from, server.primary());
    EXPECT_EQ(f.changeBoth.has_value(), c.changes);
    EXPECT_EQ(f.changePort.has_value(), c.changes);
    if (c.changes) {
      EXPECT_EQ(f.changeBoth->from, server.address(Source::OtherBoth));
      EXPECT_EQ(f.changePort->from, server.address(Source::OtherPort));
    }
    EXPECT_FALSE(f.alternateAddressAnswers);
    EXPECT_FALSE(f.alternatePortAnswers);
  }
}

// Whether the server's other address and port answer at all is the mapping group's to tell.
TEST(ReportGroups, FilteringLearnsFromTheMappingWhichOfTheServersAddressesAnswer) {
  const Answer answer{test::endpointOf({127, 0, 0, 2}, 1), std::nullopt,
                      test::endpointOf({127, 0, 0, 1}, 2)};
  struct Case {
    const char* what;
    Seen MappingObservations::*answered;
    bool address, port;
  };
  const Case cases[] = {
      {"other address, same port", &MappingObservations::toAlternateAddress, true, false},
      {"other address and port", &MappingObservations::toAlternateBoth, true, true},
      {"same address, other port", &MappingObservations::toAlternatePort, false, true},
      {"the primary alone", &MappingObservations::toPrimary, false, false},
  };
  FakeStunServer server(rfc3489(Behaviour()));
  Pacer pacer;
  TransactionEngine engine(Clock::now() + 2s, pacer);
  FilteringGroup group;
  ASSERT_FALSE(group.start(engine, kAnyIpv4, inUse(server, Source::OtherBoth)).failed());
  ASSERT_FALSE(engine.run().failed());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MappingObservations mapping;
    mapping.*c.answered = answer;
    const FilteringObservations f = group.observations(engine, mapping);
    EXPECT_EQ(f.alternateAddressAnswers, c.address);
    EXPECT_EQ(f.alternatePortAnswers, c.port);
  }
}

// The mapping socket's change controls leave only once its own request to where their answers
// come from has been answered. The server here ignores the first plain request at each of its
// other endpoints, as loss would: a control sent before then draws an answer that reaches a Linux
// NAT ahead of the request, which is then given another port (the lab's port-restricted class
// under 20 % loss was called symmetric so, one report in five).
TEST(ReportGroups, MappingControlsWaitForTheAnswerThatOpensTheirWay) {
  const auto honest = rfc3489(Behaviour());
  auto ignored = std::make_shared<std::set<Source>>();  // the server's thread alone touches it
  FakeStunServer server([=](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (!r.changeIP && !r.changePort && r.at != Source::Primary && ignored->insert(r.at).second)
      return {};
    return honest(r);
  });
  const ServerInUse primary = inUse(server, Source::OtherBoth);
  Pacer pacer;
  TransactionEngine engine(Clock::now() + 2s, pacer);
  MappingGroup group;
  ASSERT_FALSE(group.start(engine, kAnyIpv4, primary, nullptr).failed());
  group.startChangeControls(engine, primary);
  ASSERT_FALSE(engine.run().failed());

  const std::vector<ReceivedRequest> requests = server.requests();
  // Whether a plain request at `at` was answered before request number `before` came.
  const auto answeredBefore = [&](Source at, int before) {
    bool first = true;
    for (const ReceivedRequest& r : requests) {
      if (r.index >= before)
        break;
      if (r.changeIP || r.changePort || r.at != at)
        continue;
      if (!first)
        return true;
      first = false;  // the one ignored
    }
    return false;
  };
  int controls = 0;
  for (const ReceivedRequest& r : requests) {
    if (!r.changePort)
      continue;
    ++controls;
    const Source opener = r.changeIP ? Source::OtherBoth : Source::OtherPort;
    EXPECT_TRUE(answeredBefore(opener, r.index))
        << (r.changeIP ? "change-both" : "change-port") << " control came at request " << r.index
        << ", before its way was open";
  }
  EXPECT_GE(controls, 2) << "both controls leave once their way is open";
}

// The mapping socket's change control is answered from the other address and port: sent before
// the request there is answered, its answer may reach the NAT first, and a NAT that keeps a
// record of it gives the request a port of its own (a Port-Restricted Cone read as Symmetric
// under 20 % loss in the lab). Here the first two copies to the other address and port are lost,
// behind a NAT that filters, so the filtering test keeps the groups going until the window ends.
TEST(ReportGroups, ChangeControlLeavesOnlyOnceTheOtherAddressAnswered) {
  const test::Responder plain =
      rfc3489(Behaviour().filters({Source::OtherBoth, Source::OtherPort, Source::OtherAddress}));
  std::atomic<int> toOtherBoth{0};
  FakeStunServer server([&](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (r.at == Source::OtherBoth && toOtherBoth++ < 2)
      return {};
    return plain(r);
  });
  const std::vector<ServerInUse> servers{inUse(server, Source::OtherBoth)};
  Pacer pacer;
  const Deadline start = Clock::now();
  const GroupsRun run = runGroups(servers, kAnyIpv4.local, kAnyIpv4.localText, start + 1500ms,
                                  start + 1500ms, pacer, nullptr);
  ASSERT_FALSE(run.failure.has_value());
  ASSERT_TRUE(run.seen.mapping.toAlternateBoth.has_value());
  const std::vector<ReceivedRequest> asked = server.requests();
  std::optional<Endpoint> mappingSocket;
  std::size_t answeredThere = asked.size();
  int seenThere = 0;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (asked[i].at == Source::OtherBoth && ++seenThere == 3) {
      mappingSocket = asked[i].client;
      answeredThere = i;
    }
  }
  ASSERT_TRUE(mappingSocket.has_value());
  bool controlSeen = false;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (asked[i].client == *mappingSocket && asked[i].changeIP && asked[i].changePort) {
      controlSeen = true;
      EXPECT_GT(i, answeredThere) << "the control left before the other address answered";
    }
  }
  EXPECT_TRUE(controlSeen);
}

// Once every group has its answer the groups end, however long the window: a full cone's answer
// from the other address and port leaves its port-only test nothing to say.
TEST(ReportGroups, EndOnceEveryQuestionIsAnsweredNotAtTheWindow) {
  FakeStunServer server(rfc3489(Behaviour().filters({Source::OtherPort})));
  const std::vector<ServerInUse> servers{inUse(server, Source::OtherBoth)};
  Pacer pacer;
  const Deadline start = Clock::now();
  const GroupsRun run = runGroups(servers, kAnyIpv4.local, kAnyIpv4.localText, start + 20s,
                                  start + 20s, pacer, nullptr);
  // Generous: this checks the groups did not wait the window out, not that the machine is fast.
  EXPECT_LT(Clock::now() - start, 10s);
  ASSERT_FALSE(run.failure.has_value());
  ASSERT_TRUE(run.seen.filtering.changeBoth.has_value());
  EXPECT_EQ(run.seen.filtering.changeBoth->from, server.address(Source::OtherBoth));
  EXPECT_FALSE(run.seen.filtering.changePort.has_value());
  EXPECT_TRUE(run.seen.hairpin.arrived);
}

// A path that slowed after discovery sized the window: every answer comes after the window's end.
// Heard only within the window, the primary looked silent to every group, and the verdict was
// UDP blocked; the groups wait out the whole --timeout for it instead.
TEST(ReportGroups, APrimarySilentThroughTheWindowIsWaitedForUpToTheTimeout) {
  const Deadline start = Clock::now();
  const Deadline answersFrom = start + 800ms;
  // The server's one thread sleeps before its first answer, so every answer after it is late
  // too, as on a path whose round trip grew past the window.
  FakeStunServer server([plain = rfc3489(Behaviour()), answersFrom](const ReceivedRequest& r) {
    if (r.index == 0)
      std::this_thread::sleep_until(answersFrom);
    return plain(r);
  });
  const std::vector<ServerInUse> servers{inUse(server, Source::OtherBoth)};
  Pacer pacer;
  const GroupsRun run = runGroups(servers, kAnyIpv4.local, kAnyIpv4.localText, start + 300ms,
                                  start + 20s, pacer, nullptr);
  ASSERT_FALSE(run.failure.has_value());
  ASSERT_TRUE(run.seen.mapping.toPrimary.has_value());
  EXPECT_GE(Clock::now(), answersFrom);
  ASSERT_TRUE(run.seen.filtering.changeBoth.has_value());
  EXPECT_EQ(run.seen.filtering.changeBoth->from, server.address(Source::OtherBoth));
}

// A primary whose TCP port takes the connection and never answers, as a blackholed SYN never
// does, holds the report no longer than the grace after the UDP groups have settled.
TEST(ReportGroups, ASilentTcpServerDoesNotHoldTheRun) {
  FakeStunServer server(rfc3489(Behaviour()));
  const Endpoint primary = server.address(Source::Primary);
  // Listens, never accepts: connects, never answers.
  auto silent = TcpPortHold::bind(primary, TcpPortHold::Listen::Always);
  ASSERT_TRUE(silent) << silent.error().message();
  const std::vector<ServerInUse> servers{inUse(server, Source::OtherBoth)};
  Pacer pacer;
  const Deadline start = Clock::now();
  const GroupsRun run = runGroups(servers, kAnyIpv4.local, kAnyIpv4.localText, start + 20s,
                                  start + 20s, pacer, nullptr, std::nullopt, true);
  // Generous: this checks the TCP part did not wait the window out, not that the machine is fast.
  EXPECT_LT(Clock::now() - start, 5s);
  ASSERT_FALSE(run.failure.has_value());
  EXPECT_TRUE(run.seen.tcp.asked);
  EXPECT_FALSE(run.seen.tcp.views.toPrimary.has_value());
  EXPECT_FALSE(run.seen.tcp.primaryProblem.has_value());  // silence, not a failure
  EXPECT_TRUE(run.seen.mapping.toPrimary.has_value());
}

}  // namespace
}  // namespace zelvo
