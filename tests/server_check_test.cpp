// --check-servers against loopback servers that cannot, or will not, answer from where they were
// asked to: only an answer that shows the change counts as `true`.
#include <gtest/gtest.h>

#include "detect/servers/redirect_choice.h"
#include "detect/servers/server_check.h"
#include "tests/fake_resolver.h"
#include "tests/fake_stun_server.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::attribute;
using test::Bytes;
using test::FakeStunServer;
using test::mappedValue;
using test::message;
using test::ReceivedRequest;
using test::Responder;
using test::ScriptedReply;
using test::Source;
using test::xorMappedValue;

Endpoint at(const ReceivedRequest& r, Source s) {
  return r.server[static_cast<int>(s)];
}

// The socket an honest server with all four sockets answers from.
Source honestSource(const ReceivedRequest& r) {
  return static_cast<Source>((r.changeIP ? 2 : 0) | (r.changePort ? 1 : 0));
}

// A server naming `alternate` as its other address, answering each request from `from`, with
// RESPONSE-ORIGIN `origin` if given.
Responder server(std::function<Endpoint(const ReceivedRequest&)> alternate,
                 std::function<Source(const ReceivedRequest&)> from,
                 std::optional<Endpoint> origin = std::nullopt) {
  return [=](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    const Bytes mapped = attribute(kAttrXorMappedAddress, xorMappedValue(r.client, r.id));
    const Bytes other = attribute(kAttrOtherAddress, mappedValue(alternate(r)));
    if (!origin)
      return {{from(r), message(0x0101, r.id, {mapped, other})}};
    return {
        {from(r), message(0x0101, r.id,
                          {mapped, other, attribute(kAttrResponseOrigin, mappedValue(*origin))})}};
  };
}

bool notesSay(const ServerCheck& check, const std::string& words) {
  for (const Message& note : check.notes)
    if (test::english(note).find(words) != std::string::npos)
      return true;
  return false;
}

TEST(CheckServers, OnlyAnAnswerThatShowsTheChangeCountsAsTrue) {
  const auto own = [](const ReceivedRequest& r) { return at(r, Source::Primary); };
  const auto samePort = [](const ReceivedRequest& r) { return at(r, Source::OtherAddress); };
  const auto sameIp = [](const ReceivedRequest& r) { return at(r, Source::OtherPort); };
  const auto primary = [](const ReceivedRequest&) { return Source::Primary; };
  // One address and two ports: it changes the port when asked, and cannot change the address.
  const auto portOnly = [](const ReceivedRequest& r) {
    return r.changePort ? Source::OtherPort : Source::Primary;
  };
  const auto addressOnly = [](const ReceivedRequest& r) {
    return r.changeIP ? Source::OtherAddress : Source::Primary;
  };
  FakeStunServer namesItself(server(own, primary));
  FakeStunServer oneIp(server(sameIp, portOnly));
  FakeStunServer onePort(server(samePort, addressOnly));
  ServerCheckOptions options;
  options.servers = {namesItself.name(), oneIp.name(), onePort.name()};
  options.window = std::chrono::milliseconds(500);
  const ServerChecks checks = checkServers(options);
  ASSERT_EQ(checks.servers.size(), 3u);
  struct Want {
    std::optional<bool> changeIp, changePort;
  };
  const Want wants[] = {{false, false}, {false, true}, {true, false}};
  for (std::size_t i = 0; i < 3; ++i) {
    const ServerCheck& c = checks.servers[i];
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.reachable);
    EXPECT_EQ(c.changeIp, wants[i].changeIp);
    EXPECT_EQ(c.changePort, wants[i].changePort);
  }
  EXPECT_TRUE(notesSay(checks.servers[0], "same IP"));
  EXPECT_TRUE(notesSay(checks.servers[1], "same IP"));
  EXPECT_TRUE(notesSay(checks.servers[2], "same port"));
}

TEST(CheckServers, ARewrittenSourceAndAnErrorAnswerAreRefusals) {
  // Behind a 1:1 NAT: the answers come from the right public sockets, but each names the
  // server's private address as its origin.
  const auto both = [](const ReceivedRequest& r) { return at(r, Source::OtherBoth); };
  FakeStunServer behindNat(server(both, honestSource, test::endpointOf({10, 0, 0, 5}, 3478)));
  // Answers change requests with 420 (unknown attribute), as an RFC 5389-only server does.
  FakeStunServer refusing([both](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (r.changeIP || r.changePort) {
      return {{Source::Primary, message(0x0111, r.id,
                                        {attribute(0x0009, {0, 0, 4, 20, 'U', 'n', 'k', 'n'}),
                                         attribute(0x000A, {0, 3, 0, 0})})}};
    }
    return server(both, honestSource)(r);
  });
  ServerCheckOptions options;
  options.servers = {behindNat.name(), refusing.name()};
  options.window = std::chrono::milliseconds(500);
  const ServerChecks checks = checkServers(options);
  ASSERT_EQ(checks.servers.size(), 2u);
  for (const ServerCheck& c : checks.servers) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.reachable);
    EXPECT_EQ(c.changeIp, false);
    EXPECT_EQ(c.changePort, false);
  }
  const ServerCheck& rewritten = checks.servers[0];
  EXPECT_TRUE(notesSay(rewritten, "the source was rewritten on the way"));
  EXPECT_FALSE(notesSay(rewritten, "not from")) << "one wording, as the report's";
  const ServerCheck& refused = checks.servers[1];
  EXPECT_TRUE(notesSay(refused, "error 420"));
  EXPECT_FALSE(notesSay(refused, "filtering NAT")) << "an answer came back: nothing was dropped";
}

TEST(CheckServers, EachListedNameIsAccountedFor) {
  // An alias of a server is checked once, under the first name, and said to be that server; the
  // same name listed twice is one server; a name that did not resolve says why.
  FakeStunServer a(
      server([](const ReceivedRequest& r) { return at(r, Source::OtherBoth); }, honestSource));
  test::FakeResolver names;
  names.set("a.test:3478", a.address(Source::Primary));
  names.set("alias.test:3478", a.address(Source::Primary));
  names.set("nowhere.test:3478", Error("lookup nowhere.test:3478: no such host"));
  ServerCheckOptions options;
  options.servers = {"a.test:3478", "nowhere.test:3478", "alias.test:3478", "a.test:3478"};
  options.window = std::chrono::milliseconds(1500);
  options.lookup = names.lookup();
  options.localAddresses = [] { return Result<std::vector<IpAddress>>(std::vector<IpAddress>{}); };
  const ServerChecks checks = checkServers(options);
  ASSERT_FALSE(checks.failure) << test::english(checks.failure->message);
  ASSERT_EQ(checks.servers.size(), 3u);

  const ServerCheck& first = checks.servers[0];
  EXPECT_EQ(first.name, "a.test:3478");
  EXPECT_TRUE(first.reachable);
  EXPECT_EQ(first.changeIp, true);

  const ServerCheck& nowhere = checks.servers[1];
  EXPECT_EQ(nowhere.name, "nowhere.test:3478");
  EXPECT_FALSE(nowhere.reachable);
  EXPECT_TRUE(notesSay(nowhere, "cannot resolve (lookup nowhere.test:3478: no such host)"));

  const ServerCheck& alias = checks.servers[2];
  EXPECT_EQ(alias.name, "alias.test:3478");
  EXPECT_EQ(alias.endpoint, first.endpoint);
  EXPECT_EQ(alias.reachable, first.reachable);
  EXPECT_EQ(alias.changeIp, first.changeIp);
  EXPECT_TRUE(notesSay(alias, "the same server as a.test:3478"));
  EXPECT_FALSE(notesSay(alias, "cannot resolve"));
}

// A server that never answers costs the check one window, not one for the binding request and
// another for the requests that would follow its answer: --check-servers and --lifetime's choice
// of a server alike. The bound is a guard well past one window, short of two.
TEST(CheckServers, ASilentServerCostsOneWindow) {
  FakeStunServer silent([](const ReceivedRequest&) { return std::vector<ScriptedReply>{}; });
  const auto window = std::chrono::milliseconds(600);
  const std::function<void(ServerListOptions&)> runs[] = {
      [](ServerListOptions& o) {
        ServerCheckOptions options;
        static_cast<ServerListOptions&>(options) = o;
        options.localAddresses = [] {
          return Result<std::vector<IpAddress>>(std::vector<IpAddress>{});
        };
        const ServerChecks checks = checkServers(options);
        ASSERT_EQ(checks.servers.size(), 1u);
        EXPECT_FALSE(checks.servers[0].reachable);
      },
      [](ServerListOptions& o) {
        Pacer pacer;
        auto chosen = chooseRedirectingServer(o, Endpoint{IpAddress::v4({127, 0, 0, 1}), 0}, pacer,
                                              {}, std::chrono::milliseconds(50));
        ASSERT_TRUE(chosen) << chosen.error().message();
        EXPECT_FALSE(chosen->method);
      },
  };
  for (const auto& run : runs) {
    ServerListOptions options;
    options.servers = {silent.name()};
    options.window = window;
    const auto began = Clock::now();
    run(options);
    EXPECT_LT(Clock::now() - began, window * 3 / 2);
  }
}

}  // namespace
}  // namespace zelvo
