#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "detect/classic/classification_run.h"
#include "detect/text/wording.h"
#include "tests/fake_resolver.h"
#include "tests/fake_stun_server.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::Alternate;
using test::Behaviour;
using test::Bytes;
using test::FakeStunServer;
using test::ReceivedRequest;
using test::rfc3489;
using test::ScriptedReply;
using test::Source;
using Lines = std::vector<std::string>;

const std::string kConnecting = "正在连接公网 STUN 服务器...";
const std::string kTest2 = "[Test 2] 检测是否为 Full Cone NAT (请求改变 IP+Port 回包)...";
const std::string kTest3 = "[Test 3] 检测受限类型 (请求仅改变 Port 回包)...";
const std::string kOpenRule = "\r\n====================================";
const std::string kCloseRule = "====================================";
const Lines kOpenInternet = {kOpenRule, "检测结果: Open Internet (无 NAT / 纯公网 IP)", kCloseRule};
const Lines kFullCone = {kOpenRule, "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)",
                         "说明: 防火墙极度宽松，任何外部主机均可主动连接，P2P 体验最佳！",
                         kCloseRule};
const Lines kSymmetric = {kOpenRule, "检测结果: Symmetric NAT (对称型 NAT / NAT 4)",
                          "说明: 防火墙极度严格，向不同目标发送时公网端口会变，P2P 联机最困难！",
                          kCloseRule};
const Lines kRestricted = {kOpenRule, "检测结果: Restricted Cone NAT (地址受限锥型 / NAT 2)",
                           "说明: 只要你主动联系过对方 IP，对方任意端口皆可发包过来。", kCloseRule};
const Lines kPortRestricted = {
    kOpenRule, "检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)",
    "说明: 校验 IP 和端口，仅允许你联系过的指定 IP+端口 回包。", kCloseRule};

const Endpoint kPublic = test::endpointOf({203, 0, 113, 9}, 40001);

// Every place a reply can come from except the ones the NAT lets in.
const std::set<Source> kFromOtherAddress = {Source::OtherAddress, Source::OtherBoth};
const std::set<Source> kFromAnywhereElse = {Source::OtherAddress, Source::OtherBoth,
                                            Source::OtherPort};

struct Recorded {
  Lines lines;
  RunOutcome outcome;
  Lines english;  // the same lines as the English console words them
};

Recorded run(std::vector<std::string> servers, std::string localAddress = "0.0.0.0:0",
             RunRecord* record = nullptr) {
  Recorded r;
  RunOptions options;
  options.servers = std::move(servers);
  options.localAddress = std::move(localAddress);
  r.outcome = classificationRun(
      [&](const Message& message) {
        const std::string line = say(message, Language::Chinese);
        r.lines.push_back(line);
        r.english.push_back(say(message, Language::English));
      },
      options, record);
  return r;
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

Lines upToTest1(const std::string& primary, const std::string& mapped) {
  return {kConnecting, "✓ 已成功连接主服务器: " + primary,
          "[Test 1] 完成 -> 映射公网地址: " + mapped};
}

TEST(ClassificationRun, OpenInternetWhenTheServerSeesOurOwnAddress) {
  FakeStunServer server;  // reports the loopback source it sees, which is ours
  const Recorded r = run({server.name()});
  const std::string seen = server.requests().at(0).client.text();
  EXPECT_EQ(r.lines, concat({upToTest1(server.name(), seen), kOpenInternet}));
  EXPECT_EQ(r.outcome, RunOutcome::OpenInternet);
}

TEST(ClassificationRun, FullConeWhenAChangedAddressGetsThrough) {
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic)));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic)));
  const Recorded r = run({a.name(), b.name()});
  EXPECT_EQ(r.lines, concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2}, kFullCone}));
  EXPECT_EQ(r.outcome, RunOutcome::FullCone);
  EXPECT_TRUE(b.requests().size() == 1) << "only discovery goes to the second server";
}

TEST(ClassificationRun, SymmetricWhenTheSecondServerSeesAnotherMapping) {
  const Endpoint otherPort = test::endpointOf({203, 0, 113, 9}, 40002);
  const Endpoint otherAddress = test::endpointOf({203, 0, 113, 10}, 40001);
  for (const Endpoint& second : {otherPort, otherAddress}) {
    SCOPED_TRACE(second.text());
    FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).filters(kFromOtherAddress)));
    FakeStunServer b(rfc3489(Behaviour().mapsTo(second)));
    const Recorded r = run({a.name(), b.name()});
    EXPECT_EQ(r.lines, concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2}, kSymmetric}));
    EXPECT_EQ(r.outcome, RunOutcome::Symmetric);
  }
}

TEST(ClassificationRun, RestrictedConeWhenOnlyAChangedPortGetsThrough) {
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).filters(kFromOtherAddress)));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic)));
  const Recorded r = run({a.name(), b.name()});
  EXPECT_EQ(r.lines,
            concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2, kTest3}, kRestricted}));
  EXPECT_EQ(r.outcome, RunOutcome::RestrictedCone);
}

TEST(ClassificationRun, PortRestrictedConeWhenNothingChangedGetsThrough) {
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).filters(kFromAnywhereElse)));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic)));
  Lines lines;
  Clock::time_point test3At, ruleAt;
  RunOptions options;
  options.servers = {a.name(), b.name()};
  const RunOutcome outcome = classificationRun(
      [&](const Message& message) {
        const std::string line = say(message, Language::Chinese);
        if (line == kTest3)
          test3At = Clock::now();
        if (line == kOpenRule)
          ruleAt = Clock::now();
        lines.push_back(line);
      },
      options);
  EXPECT_EQ(lines,
            concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2, kTest3}, kPortRestricted}));
  EXPECT_EQ(outcome, RunOutcome::PortRestrictedCone);
  // The verdict waits for the Test 3 probe to give up.
  EXPECT_GE(ruleAt - test3At, std::chrono::milliseconds(2400));
}

TEST(ClassificationRun, SecondServerCheckIsSkippedOrPassedWhenItCannotDecide) {
  // Alone, or with a second server that answers discovery and then falls silent: Test 3 decides.
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).filters(kFromAnywhereElse)));
  FakeStunServer fading(
      rfc3489(Behaviour().mapsTo(test::endpointOf({203, 0, 113, 9}, 1)).answersOnly(1)));
  for (const auto& servers :
       {std::vector<std::string>{a.name()}, std::vector<std::string>{a.name(), fading.name()}}) {
    const Recorded r = run(servers);
    EXPECT_EQ(
        r.lines,
        concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2, kTest3}, kPortRestricted}));
  }
  EXPECT_EQ(test::transactionsIn(fading.requests()), 2u);  // discovery, then the second view
}

TEST(ClassificationRun, ServersThatIgnoreChangeRequestsDoNotFakeAnOpenNat) {
  // The server answers every change request from its primary address and port. Taken at face
  // value that would read as Full Cone; it proves nothing, so both tests count as unanswered.
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).ignoresChangeRequests()));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic).ignoresChangeRequests()));
  RunRecord record;
  const Recorded r = run({a.name(), b.name()}, "0.0.0.0:0", &record);
  EXPECT_EQ(r.lines,
            concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2, kTest3}, kPortRestricted}));
  EXPECT_EQ(r.outcome, RunOutcome::PortRestrictedCone);
  // Said beside the log, for whoever can show it: the verdict rests on a server that cannot test.
  ASSERT_TRUE(record.changeIgnored.has_value());
  EXPECT_NE(say(*record.changeIgnored, Language::English).find(a.name()), std::string::npos)
      << say(*record.changeIgnored, Language::English);
}

TEST(ClassificationRun, UdpBlockedWhenThePrimaryFallsSilentAfterDiscovery) {
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).answersOnly(1)));
  const Recorded r = run({a.name()});
  EXPECT_EQ(r.lines, (Lines{kConnecting, "✓ 已成功连接主服务器: " + a.name(),
                            "❌ UDP 端口被完全封锁 (UDP Blocked)"}));
  EXPECT_EQ(r.outcome, RunOutcome::UdpBlocked);
}

TEST(ClassificationRun, NoServerReachable) {
  // One entry that cannot be resolved, one that never answers.
  FakeStunServer silent(test::never());
  RunRecord record;
  const Recorded r = run({"no-port-given", silent.name()}, "0.0.0.0:0", &record);
  EXPECT_EQ(r.lines, (Lines{kConnecting, "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。"}));
  EXPECT_EQ(r.outcome, RunOutcome::NoServerReachable);
  // A server that resolved and was routed to, yet silent: the firewall's case, said as such.
  ASSERT_TRUE(record.noServer.has_value());
  EXPECT_EQ(record.noServer->cause, NoServerCause::Silent);
}

TEST(ClassificationRun, ASilentResolverEndsTheRunWithinOneWindowAndIsNamed) {
  test::FakeResolver resolver;
  const std::vector<std::string> names = {"stun.a.example:3478", "stun.b.example:3478"};
  for (const std::string& name : names)
    resolver.set(name, kPublic, /*released=*/false);
  RunOptions options;
  options.servers = names;
  options.window = std::chrono::milliseconds(300);
  options.lookup = resolver.lookup();
  Lines trace, lines;
  std::vector<Message> traced;
  options.trace = [&](const Message& line) {
    traced.push_back(line);
    trace.push_back(say(line, Language::English));
  };
  RunRecord record;
  const auto began = std::chrono::steady_clock::now();
  const RunOutcome outcome = classificationRun(
      [&](const Message& message) {
        const std::string line = say(message, Language::Chinese);
        lines.push_back(line);
      },
      options, &record);
  // One window and the time to say so; a resolver's own give-up is 10 s a name.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(outcome, RunOutcome::NoServerReachable);
  EXPECT_EQ(lines, (Lines{kConnecting, "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。"}));
  ASSERT_TRUE(record.noServer.has_value());
  EXPECT_EQ(record.noServer->cause,
            test::hostIsOffline() ? NoServerCause::NoNetwork : NoServerCause::ResolutionTimedOut);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), say(record.noServer->message, Language::English));
  EXPECT_EQ(trace.front(),
            "stun.a.example:3478: cannot resolve (lookup stun.a.example: name "
            "resolution timed out)");
  // In Chinese, the timeout is ours to say too; only the names stay as they are.
  EXPECT_EQ(say(traced.front(), Language::Chinese),
            "stun.a.example:3478: 无法解析 (查询 stun.a.example: 域名解析超时)");
  for (const std::string& name : names)
    resolver.release(name);
  options.lookup = nullptr;  // the test's own hold on the resolver
  EXPECT_TRUE(resolver.waitUntilUnused(std::chrono::seconds(20)));
}

TEST(ClassificationRun, DiscoveryKeepsListOrderWhenLaterNamesResolveFirst) {
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic)));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic)));
  test::FakeResolver resolver;
  resolver.set("first.example:3478", a.primary());
  resolver.set("second.example:3478", b.primary());
  resolver.answerInOrder({"second.example:3478", "first.example:3478"});
  RunOptions options;
  options.servers = {"first.example:3478", "second.example:3478"};
  options.lookup = resolver.lookup();
  Lines lines;
  classificationRun(
      [&](const Message& message) {
        const std::string line = say(message, Language::Chinese);
        lines.push_back(line);
      },
      options);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "✓ 已成功连接主服务器: first.example:3478");
}

TEST(ClassificationRun, DiscoverySkipsDeadEntriesAndStopsAtTheSecondReachable) {
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic)));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic)));
  FakeStunServer c(rfc3489(Behaviour().mapsTo(kPublic)));
  FakeStunServer silent(test::never());
  const Recorded r = run({"no-port-given", silent.name(), a.name(), b.name(), c.name()});
  EXPECT_EQ(r.lines, concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2}, kFullCone}));
  EXPECT_EQ(b.requests().size(), 1u);
  EXPECT_TRUE(c.requests().empty());
}

TEST(ClassificationRun, EveryProbeLeavesFromTheSameLocalPort) {
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).filters(kFromAnywhereElse)));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic)));
  run({a.name(), b.name()});
  auto all = a.requests();
  const auto second = b.requests();
  all.insert(all.end(), second.begin(), second.end());
  // 2 discovery, Test 1, Test 2, second server, Test 3; the silent ones sent more than once.
  EXPECT_EQ(test::transactionsIn(all), 6u);
  for (const auto& request : all)
    EXPECT_EQ(request.client, all.front().client);
}

TEST(ClassificationRun, ServersThatCannotTestFilteringAreHeldBack) {
  // A server naming no other address, or one that differs only in its port, answers first; it
  // is passed over for servers that can test filtering, and only used when too few of them answer.
  FakeStunServer none(rfc3489(Behaviour().mapsTo(kPublic).namesAlternate(Alternate::None)));
  FakeStunServer portOnly([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    return {{Source::Primary,
             test::successFor(r, kPublic, r.server[static_cast<int>(Source::OtherPort)])}};
  });
  FakeStunServer addressOnly([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    return {{Source::Primary,
             test::successFor(r, kPublic, r.server[static_cast<int>(Source::OtherAddress)])}};
  });
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).filters(kFromOtherAddress)));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic).namesAlternate(Alternate::OtherAddress)));

  RunRecord record;
  const Recorded r = run({none.name(), portOnly.name(), addressOnly.name(), a.name(), b.name()},
                         "0.0.0.0:0", &record);
  EXPECT_EQ(r.lines,
            concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2, kTest3}, kRestricted}));
  ASSERT_EQ(record.servers.size(), 2u);
  EXPECT_EQ(record.servers[1].name, b.name());
  EXPECT_EQ(record.servers[1].alternate, b.address(Source::OtherBoth));
  EXPECT_EQ(test::transactionsIn(none.requests()), 1u) << "discovery only";
  EXPECT_EQ(test::transactionsIn(addressOnly.requests()), 1u) << "discovery only";

  // With one good server, the first held-back one is the second.
  const Recorded fallback = run({none.name(), portOnly.name(), a.name()}, "0.0.0.0:0", &record);
  EXPECT_EQ(fallback.outcome, RunOutcome::RestrictedCone);
  ASSERT_EQ(record.servers.size(), 2u);
  EXPECT_EQ(record.servers[0].name, a.name());
  EXPECT_EQ(record.servers[1].name, none.name());

  // A held-back server whose other address has its own IP puts no server on that IP aside.
  const Recorded sameIp = run({portOnly.name(), a.name(), b.name()}, "0.0.0.0:0", &record);
  EXPECT_EQ(sameIp.outcome, RunOutcome::RestrictedCone);
  ASSERT_EQ(record.servers.size(), 2u);
  EXPECT_EQ(record.servers[0].name, a.name());
  EXPECT_EQ(record.servers[1].name, b.name());
}

TEST(ClassificationRun, OneServerDetectsASymmetricMappingThroughItsOtherAddress) {
  const Endpoint elsewhere = test::endpointOf({203, 0, 113, 9}, 40777);
  for (Alternate how : {Alternate::ChangedAddress, Alternate::OtherAddress}) {
    FakeStunServer a(rfc3489(Behaviour()
                                 .mapsTo(kPublic)
                                 .mapsTo(Source::OtherAddress, elsewhere)
                                 .filters(kFromAnywhereElse)
                                 .namesAlternate(how)));
    const Recorded r = run({a.name()});
    EXPECT_EQ(r.lines, concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2}, kSymmetric}));
  }
  // The same name twice is still one server: without another address nothing shows the change.
  FakeStunServer lone(rfc3489(Behaviour()
                                  .mapsTo(kPublic)
                                  .mapsTo(Source::OtherAddress, elsewhere)
                                  .filters(kFromAnywhereElse)
                                  .namesAlternate(Alternate::None)));
  const Recorded r = run({lone.name(), lone.name()});
  EXPECT_EQ(r.outcome, RunOutcome::PortRestrictedCone);
  EXPECT_EQ(test::transactionsIn(lone.requests()), 4u);  // discovery, Tests 1, 2 and 3
}

TEST(ClassificationRun, ADiscoveredServerOnThePrimarysOtherAddressDoesNotOpenTheWayForTest2) {
  // A restricted cone NAT: what comes from 127.0.0.2 gets in only once the client has sent to
  // 127.0.0.2. The second listed server sits there (one operator's two names); had discovery
  // asked it, Test 2's answer from the primary's other address would get in and read as Full Cone.
  auto contacted = std::make_shared<std::atomic<bool>>(false);
  const IpAddress second = IpAddress::v4({127, 0, 0, 2});
  const auto restricted = [contacted, second](test::Responder inner) -> test::Responder {
    return [inner, contacted, second](const ReceivedRequest& r) {
      if (r.server[static_cast<int>(r.at)].address == second)
        *contacted = true;
      std::vector<ScriptedReply> passed;
      for (ScriptedReply& reply : inner(r))
        if (!(r.server[static_cast<int>(reply.from)].address == second) || *contacted)
          passed.push_back(std::move(reply));
      return passed;
    };
  };
  // A server held back ahead of the primary does not hide whose other address counts.
  FakeStunServer heldBack(
      restricted(rfc3489(Behaviour().mapsTo(kPublic).namesAlternate(Alternate::None))));
  FakeStunServer a(restricted(rfc3489(Behaviour().mapsTo(kPublic))));
  FakeStunServer alias(restricted(rfc3489(Behaviour().mapsTo(kPublic))));
  RunRecord record;
  const Recorded r = run({heldBack.name(), a.name(), alias.address(Source::OtherAddress).text()},
                         "0.0.0.0:0", &record);
  EXPECT_EQ(r.lines,
            concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2, kTest3}, kRestricted}));
  EXPECT_TRUE(alias.requests().empty());
  ASSERT_EQ(record.servers.size(), 2u);
  EXPECT_EQ(record.servers[1].name, heldBack.name());

  // Listed first, the alias is asked before anyone knows the primary's other address (it names
  // none, so it is held back): then Test 2's answer from there is no stranger's.
  *contacted = false;
  FakeStunServer b(restricted(rfc3489(Behaviour().mapsTo(kPublic))));
  FakeStunServer early(
      restricted(rfc3489(Behaviour().mapsTo(kPublic).namesAlternate(Alternate::None))));
  const Recorded held =
      run({early.address(Source::OtherAddress).text(), b.name()}, "0.0.0.0:0", &record);
  EXPECT_EQ(held.lines,
            concat({upToTest1(b.name(), "203.0.113.9:40001"), {kTest2, kTest3}, kRestricted}));
  ASSERT_TRUE(record.filteringUntested.has_value());
  EXPECT_NE(say(*record.filteringUntested, Language::English).find("discovery had already sent to"),
            std::string::npos);
}

TEST(ClassificationRun, OneIpTwoPortServerShowsTheMappingThroughItsOtherPort) {
  // The server has one address and two ports: it names A:Q as its other address, answers a
  // change of address and port from A:Q, the only change it can make. The NAT lets in only what
  // comes from where the client has sent to.
  struct Case {
    const char* name;
    Endpoint atOtherPort;  // the mapping the server sees at A:Q
    RunOutcome outcome;
    Lines tail;
  };
  const Case cases[] = {
      {"symmetric", test::endpointOf({203, 0, 113, 9}, 40777), RunOutcome::Symmetric,
       concat({{kTest2}, kSymmetric})},
      {"cone", kPublic, RunOutcome::PortRestrictedCone,
       concat({{kTest2, kTest3}, kPortRestricted})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = std::make_shared<std::atomic<bool>>(false);
    FakeStunServer a([&c, opened](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
      const bool atOtherPort = r.at == Source::OtherPort;
      if (atOtherPort)
        *opened = true;
      const Source from = atOtherPort || r.changePort ? Source::OtherPort : Source::Primary;
      if (from != r.at && !*opened)
        return {};
      return {{from, test::successFor(r, atOtherPort ? c.atOtherPort : kPublic,
                                      r.server[static_cast<int>(Source::OtherPort)])}};
    });
    RunRecord record;
    const Recorded r = run({a.name()}, "0.0.0.0:0", &record);
    EXPECT_EQ(r.lines, concat({upToTest1(a.name(), "203.0.113.9:40001"), c.tail}));
    EXPECT_EQ(r.outcome, c.outcome);
    // An answer from the port the run itself opened says nothing of the NAT's filter.
    EXPECT_TRUE(record.filteringUntested.has_value());
  }
}

TEST(ClassificationRun, FilteringUntestedSaysWhyWithAServerThatCannotTestIt) {
  FakeStunServer none(rfc3489(
      Behaviour().mapsTo(kPublic).namesAlternate(Alternate::None).filters(kFromAnywhereElse)));
  FakeStunServer a(rfc3489(Behaviour().mapsTo(kPublic).filters(kFromAnywhereElse)));
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic)));
  RunRecord record;
  EXPECT_EQ(run({none.name()}, "0.0.0.0:0", &record).outcome, RunOutcome::PortRestrictedCone);
  ASSERT_TRUE(record.filteringUntested.has_value());
  EXPECT_NE(say(*record.filteringUntested, Language::English)
                .find(none.name() + " names no other address"),
            std::string::npos)
      << say(*record.filteringUntested, Language::English);
  // A server that can test filtering leaves nothing to say.
  EXPECT_EQ(run({a.name(), b.name()}, "0.0.0.0:0", &record).outcome,
            RunOutcome::PortRestrictedCone);
  EXPECT_FALSE(record.filteringUntested.has_value());
}

// A lone server naming `other` as its other address, answering Test 2 and Test 3 from where it is
// told (nowhere: the NAT filtered the answer).
test::Responder scriptedServer(Source other, std::optional<Source> test2From,
                               std::optional<Source> test3From) {
  return [=](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    const std::optional<Source> from =
        r.changeIP ? test2From : (r.changePort ? test3From : std::optional<Source>(r.at));
    if (!from)
      return {};
    return {{*from, test::successFor(r, kPublic, r.server[static_cast<int>(other)])}};
  };
}

// What the run says beside its verdict: which change request the server ignored, and why its
// filtering could not be measured, each in its own words.
TEST(ClassificationRun, NotesSayWhichRequestWasIgnoredAndWhatTheServerLacks) {
  using M = MessageId;
  struct Case {
    const char* name;
    test::Responder server;
    RunOutcome outcome;
    std::optional<MessageId> changeIgnored, filteringUntested;
  };
  const std::optional<Source> filtered;
  const Case cases[] = {
      {"change-IP answered from its own address",
       scriptedServer(Source::OtherBoth, Source::Primary, Source::Primary),
       RunOutcome::PortRestrictedCone, M::ClassicChangeIpIgnored, std::nullopt},
      {"change-port answered from its own port",
       scriptedServer(Source::OtherBoth, filtered, Source::Primary), RunOutcome::PortRestrictedCone,
       M::ClassicChangePortIgnored, std::nullopt},
      // Another IP, but the port asked to change is the primary's: no port change shown.
      {"change-port answered from the other IP at the primary's port",
       scriptedServer(Source::OtherBoth, filtered, Source::OtherAddress),
       RunOutcome::PortRestrictedCone, M::ClassicChangePortIgnored, std::nullopt},
      {"change-port answered from the other port",
       scriptedServer(Source::OtherBoth, filtered, Source::OtherPort), RunOutcome::RestrictedCone,
       std::nullopt, std::nullopt},
      {"other address shares the primary's port",
       scriptedServer(Source::OtherAddress, filtered, filtered), RunOutcome::PortRestrictedCone,
       std::nullopt, M::ClassicOtherAddressSamePort},
      {"other address is the primary itself", scriptedServer(Source::Primary, filtered, filtered),
       RunOutcome::PortRestrictedCone, std::nullopt, M::ClassicNoOtherAddress},
      {"other address shares the primary's IP",
       scriptedServer(Source::OtherPort, filtered, filtered), RunOutcome::PortRestrictedCone,
       std::nullopt, M::ClassicOtherAddressOnlyPort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStunServer server(c.server);
    RunRecord record;
    RunOptions options;
    options.servers = {server.name()};
    options.window = std::chrono::milliseconds(300);
    EXPECT_EQ(classificationRun([](const Message&) {}, options, &record), c.outcome);
    ASSERT_EQ(record.changeIgnored.has_value(), c.changeIgnored.has_value());
    if (c.changeIgnored) {
      EXPECT_EQ(record.changeIgnored->id(), *c.changeIgnored);
    }
    ASSERT_EQ(record.filteringUntested.has_value(), c.filteringUntested.has_value());
    if (c.filteringUntested) {
      EXPECT_EQ(record.filteringUntested->id(), *c.filteringUntested);
    }
  }
}

TEST(ClassificationRun, AnAliasCountsOnceEvenWithAnotherServerBetween) {
  // "A, a dead server, A again": the second A is the same server, not a second view.
  const Endpoint elsewhere = test::endpointOf({203, 0, 113, 9}, 40777);
  FakeStunServer a(rfc3489(Behaviour()
                               .mapsTo(kPublic)
                               .mapsTo(Source::OtherAddress, elsewhere)
                               .filters(kFromAnywhereElse)
                               .namesAlternate(Alternate::None)));
  FakeStunServer silent(test::never());
  RunOptions options;
  options.servers = {a.name(), silent.name(), a.name()};
  options.window = std::chrono::milliseconds(300);
  RunRecord record;
  const RunOutcome outcome = classificationRun([](const Message&) {}, options, &record);
  EXPECT_EQ(outcome, RunOutcome::PortRestrictedCone);
  EXPECT_EQ(record.servers.size(), 1u);
  EXPECT_EQ(test::transactionsIn(a.requests()), 4u);  // discovery, Tests 1, 2 and 3
}

TEST(ClassificationRun, AChangedPortAloneDoesNotMakeFullCone) {
  // Asked to change address and port, the server changes only the port: nothing has shown that
  // another address gets through.
  FakeStunServer a([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    const Source from = r.changePort ? Source::OtherPort : Source::Primary;
    return {{from, test::successFor(r, kPublic, r.server[static_cast<int>(Source::OtherBoth)])}};
  });
  FakeStunServer b(rfc3489(Behaviour().mapsTo(kPublic)));
  const Recorded r = run({a.name(), b.name()});
  EXPECT_EQ(r.lines,
            concat({upToTest1(a.name(), "203.0.113.9:40001"), {kTest2, kTest3}, kRestricted}));
}

TEST(ClassificationRun, LossAndJunkDoNotChangeTheVerdict) {
  // Every request's first copy is lost, and a stranger's junk and an oversize datagram arrive
  // ahead of every reply: each class still comes out as on a clean network.
  const auto lossy = [](test::Responder inner) -> test::Responder {
    auto firstCopies = std::make_shared<std::set<TransactionId>>();
    return [inner, firstCopies](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
      if (firstCopies->insert(r.id).second)
        return {};
      std::vector<ScriptedReply> replies;
      for (ScriptedReply& reply : inner(r)) {
        replies.push_back({reply.from, Bytes(15, 'j')});
        Bytes oversize = test::successFor(r, test::endpointOf({198, 51, 100, 66}, 6666));
        oversize.resize(1500, 0);
        replies.push_back({reply.from, oversize});
        replies.push_back(std::move(reply));
      }
      return replies;
    };
  };
  struct Case {
    const char* name;
    Behaviour a, b;
    Lines tail;
  };
  const Case cases[] = {
      {"full cone", Behaviour().mapsTo(kPublic), Behaviour().mapsTo(kPublic),
       concat({{kTest2}, kFullCone})},
      {"restricted", Behaviour().mapsTo(kPublic).filters(kFromOtherAddress),
       Behaviour().mapsTo(kPublic), concat({{kTest2, kTest3}, kRestricted})},
      {"symmetric", Behaviour().mapsTo(kPublic).filters(kFromOtherAddress),
       Behaviour().mapsTo(test::endpointOf({203, 0, 113, 9}, 40002)),
       concat({{kTest2}, kSymmetric})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStunServer a(lossy(rfc3489(c.a)));
    FakeStunServer b(lossy(rfc3489(c.b)));
    const Recorded r = run({a.name(), b.name()});
    EXPECT_EQ(r.lines, concat({upToTest1(a.name(), "203.0.113.9:40001"), c.tail}));
  }
}

// The window's log, which the Chinese console prints too, writes an IPv6 mapping as it always has;
// the English console writes it in brackets, and an IPv4 one alike in both.
TEST(ClassificationRun, AnIpv6MappingIsBracketedInEnglishOnly) {
  std::array<std::uint8_t, 16> v6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  FakeStunServer a(rfc3489(Behaviour().mapsTo(Endpoint{IpAddress::v6(v6), 1234})));
  const Recorded r = run({a.name()});
  EXPECT_EQ(r.lines, concat({upToTest1(a.name(), "2001:db8::5:1234"), {kTest2}, kFullCone}));
  ASSERT_GE(r.english.size(), 4u);
  EXPECT_EQ(r.english[2], "[Test 1] Done -> public address: [2001:db8::5]:1234");

  FakeStunServer b(rfc3489(Behaviour().mapsTo(test::endpointOf({203, 0, 113, 9}, 40001))));
  const Recorded v4 = run({b.name()});
  ASSERT_GE(v4.english.size(), 4u);
  EXPECT_EQ(v4.english[2], "[Test 1] Done -> public address: 203.0.113.9:40001");
}

TEST(ClassificationRun, SetUpFailuresSayWhatFailed) {
  const Recorded unresolvable = run({}, "no-port-given");
  EXPECT_EQ(unresolvable.lines,
            (Lines{"❌ 解析本地 UDP 地址失败: address no-port-given: missing port in address"}));
  EXPECT_EQ(unresolvable.outcome, RunOutcome::LocalAddressFailed);

  auto occupant = UdpSocket::bind({IpAddress::v4({127, 0, 0, 1}), 0});
  ASSERT_TRUE(occupant.ok());
  const std::string taken = occupant->localEndpoint()->text();
  const Recorded busy = run({}, taken);
  ASSERT_EQ(busy.lines.size(), 1u);
  const std::string prefix = "❌ 监听本地 UDP 端口失败: listen udp " + taken + ": bind: ";
  EXPECT_EQ(busy.lines[0].substr(0, prefix.size()), prefix);
  EXPECT_GT(busy.lines[0].size(), prefix.size()) << "the system's message follows";
  EXPECT_EQ(busy.outcome, RunOutcome::SocketFailed);
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// The same runs worded in each language: the Chinese log is the window's, line for line, and the
// English one says as many lines with no CJK in them, --verbose lines included.
TEST(ClassificationRun, EachCaseInBothLanguages) {
  struct Case {
    const char* name;
    Behaviour primary;
    std::optional<Behaviour> second;  // none: only the primary is listed
    Lines chineseVerdict;
    std::string englishResult;
  };
  const Endpoint otherPort = test::endpointOf({203, 0, 113, 9}, 40002);
  const Case cases[] = {
      {"open internet", Behaviour(), std::nullopt, kOpenInternet,
       "Result: Open Internet (no NAT, a public IP)"},
      {"full cone", Behaviour().mapsTo(kPublic), Behaviour().mapsTo(kPublic), kFullCone,
       "Result: Full Cone NAT (NAT 1)"},
      {"symmetric", Behaviour().mapsTo(kPublic).filters(kFromOtherAddress),
       Behaviour().mapsTo(otherPort), kSymmetric, "Result: Symmetric NAT (NAT 4)"},
      {"restricted cone", Behaviour().mapsTo(kPublic).filters(kFromOtherAddress),
       Behaviour().mapsTo(kPublic), kRestricted, "Result: Restricted Cone NAT (NAT 2)"},
      {"port-restricted cone", Behaviour().mapsTo(kPublic).filters(kFromAnywhereElse),
       Behaviour().mapsTo(kPublic), kPortRestricted, "Result: Port-Restricted Cone NAT (NAT 3)"},
      {"a primary that ignores change requests, alone",
       Behaviour().mapsTo(kPublic).ignoresChangeRequests(), std::nullopt, kPortRestricted,
       "Result: Port-Restricted Cone NAT (NAT 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStunServer a(rfc3489(c.primary));
    std::optional<FakeStunServer> b;
    RunOptions options;
    options.servers = {a.name()};
    // Long enough for a second server to answer on a loaded machine under Wine; the silent
    // tests of each case cost it in full.
    options.window = std::chrono::milliseconds(1500);
    if (c.second) {
      b.emplace(rfc3489(*c.second));
      options.servers.push_back(b->name());
    }
    std::vector<Message> log, trace;
    options.trace = [&](const Message& line) { trace.push_back(line); };
    RunRecord record;
    classificationRun([&](const Message& line) { log.push_back(line); }, options, &record);

    Lines chinese, english;
    for (const Message& m : log) {
      chinese.push_back(say(m, Language::Chinese));
      english.push_back(say(m, Language::English));
    }
    ASSERT_GE(chinese.size(), c.chineseVerdict.size());
    EXPECT_EQ(Lines(chinese.end() - static_cast<long>(c.chineseVerdict.size()), chinese.end()),
              c.chineseVerdict);
    EXPECT_NE(std::find(english.begin(), english.end(), c.englishResult), english.end());
    EXPECT_EQ(english.back(), c.chineseVerdict.back()) << "the rule closes the verdict in both";
    std::vector<Message> all = log;
    all.insert(all.end(), trace.begin(), trace.end());
    for (const std::optional<Message>& m : {record.changeIgnored, record.filteringUntested})
      if (m)
        all.push_back(*m);
    for (const Message& m : all) {
      const std::string line = say(m, Language::English);
      EXPECT_FALSE(test::hasCjk(line)) << line;
      EXPECT_FALSE(say(m, Language::Chinese).empty());
    }
  }
}

// A run that ends early says so in either language, and the reason it found none is worded too.
TEST(ClassificationRun, EarlyEndsInBothLanguages) {
  FakeStunServer silent(test::never());
  RunOptions options;
  options.servers = {silent.name()};
  options.window = std::chrono::milliseconds(300);
  std::vector<Message> log;
  RunRecord record;
  classificationRun([&](const Message& line) { log.push_back(line); }, options, &record);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(say(log[1], Language::Chinese), "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。");
  EXPECT_FALSE(test::hasCjk(say(log[1], Language::English)));
  ASSERT_TRUE(record.noServer.has_value());
  EXPECT_EQ(say(record.noServer->message, Language::English), "no STUN server answered");
  EXPECT_EQ(say(record.noServer->message, Language::Chinese), "没有 STUN 服务器回应");

  log.clear();
  options.localAddress = "not an address";
  EXPECT_EQ(classificationRun([&](const Message& line) { log.push_back(line); }, options),
            RunOutcome::LocalAddressFailed);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(say(log[0], Language::Chinese).rfind("❌ 解析本地 UDP 地址失败: ", 0), 0u);
  EXPECT_EQ(say(log[0], Language::English).rfind("❌ Could not resolve the local UDP address: ", 0),
            0u);
}

}  // namespace
}  // namespace zelvo
