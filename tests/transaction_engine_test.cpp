// What the engine notes about its sockets beyond the transactions it runs.
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "detect/engine/transaction_engine.h"
#include "detect/text/wording.h"
#include "tests/fake_stun_server.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

TEST(TransactionEngine, NotesEveryDatagramASocketReceivesAnsweredOrNot) {
  // A late answer to a copy already answered matches no transaction, yet it crossed the NAT and
  // refreshed the mapping: whoever measures a silence must know it came.
  const Endpoint loopback = test::endpointOf({127, 0, 0, 1}, 0);
  auto listening = UdpSocket::bind(loopback);
  auto stranger = UdpSocket::bind(loopback);
  ASSERT_TRUE(listening.ok() && stranger.ok());
  auto at = listening->localEndpoint();
  ASSERT_TRUE(at.ok()) << at.error().message();

  Pacer pacer;
  TransactionEngine engine(Clock::now() + 20s, pacer);
  const std::size_t index = engine.addSocket(std::move(listening).value());
  EXPECT_FALSE(engine.lastReceivedOn(index).has_value());

  const Deadline before = Clock::now();
  const std::array<std::uint8_t, 4> junk{1, 2, 3, 4};
  const Error sent = stranger->sendTo(*at, junk);
  ASSERT_FALSE(sent.failed()) << sent.message();
  bool ran = false;
  engine.schedule(Clock::now() + 200ms, [&] { ran = true; });
  EXPECT_FALSE(engine.run().failed());
  EXPECT_TRUE(ran);
  ASSERT_TRUE(engine.lastReceivedOn(index).has_value());
  EXPECT_GE(*engine.lastReceivedOn(index), before);
}

TEST(TransactionEngine, EveryRequestGetsItsSevenCopiesBeforeTheDeadline) {
  // One heard only on its seventh copy, and one started late in the window: each must have all
  // its copies out in time for an answer, however little of the window is left.
  test::FakeStunServer lossy([](const test::ReceivedRequest& r)
                                 -> std::vector<test::ScriptedReply> {
    if (static_cast<std::size_t>(r.index) + 1 < kStunCopies)
      return {};
    return {{test::Source::Primary, test::successFor(r, test::endpointOf({203, 0, 113, 9}, 4000))}};
  });
  test::FakeStunServer silent(test::never());
  auto socket = UdpSocket::bind(test::endpointOf({127, 0, 0, 1}, 0));
  ASSERT_TRUE(socket.ok());
  Pacer pacer;
  const Deadline start = Clock::now();
  TransactionEngine engine(start + 900ms, pacer);
  const std::size_t s = engine.addSocket(std::move(socket).value());
  const auto seventh = engine.request(s, lossy.primary(), false, false, "lossy");
  std::optional<TransactionEngine::Id> late;
  engine.schedule(start + 650ms,
                  [&] { late = engine.request(s, silent.primary(), false, false, "silent"); });
  EXPECT_FALSE(engine.run().failed());
  ASSERT_TRUE(engine.state(seventh).arrival.has_value());
  EXPECT_EQ(engine.copiesSent(seventh), kStunCopies);
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(engine.copiesSent(*late), kStunCopies) << "all its copies within the 250 ms left";
  EXPECT_EQ(silent.requests().size(), kStunCopies);
}

// --verbose names the test each line belongs to and ends each request left unanswered at the
// deadline with one line: plain for a server that is silent, worded as a finding for the change
// requests of a test that looks for that silence (filtering), whose server answers the rest.
TEST(TransactionEngine, AnAnswerAfterTheSecondCopyIsTimedFromTheFirstForTheWindow) {
  // On a path slower than the copies' spacing the first copy's answer comes after the second
  // copy left: timed from that copy alone, 300 ms of round trip looked like 25 ms, and the
  // report's window, sized from it, ended before the change tests' answers were back.
  test::FakeStunServer slow([](const test::ReceivedRequest& r) -> std::vector<test::ScriptedReply> {
    if (r.index == 0)
      return {};
    return {{test::Source::Primary, test::successFor(r, test::endpointOf({203, 0, 113, 9}, 4000))}};
  });
  auto socket = UdpSocket::bind(test::endpointOf({127, 0, 0, 1}, 0));
  ASSERT_TRUE(socket.ok());
  Pacer pacer;
  TransactionEngine engine(Clock::now() + 2s, pacer);
  const std::size_t s = engine.addSocket(std::move(socket).value());
  const auto id = engine.request(s, slow.primary(), false, false, "slow");
  EXPECT_FALSE(engine.run().failed());
  const auto& arrival = engine.state(id).arrival;
  ASSERT_TRUE(arrival.has_value());
  EXPECT_EQ(arrival->copiesSent, 2);
  const Deadline first = engine.firstSent(id).value();
  EXPECT_GT(arrival->sinceFirstCopy, arrival->roundTrip);
  EXPECT_GE(arrival->sinceFirstCopy, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         *engine.lastReceivedOn(s) - first));
}

TEST(TransactionEngine, EachSilentRequestEndsWithOneLineOfItsTest) {
  test::FakeStunServer silent(test::never());
  test::FakeStunServer plain(test::rfc3489(test::Behaviour()));
  struct Case {
    const char* what;
    MessageId test;
    bool changeSilenceExpected;
    bool change;
    MessageId last;
  };
  const Case cases[] = {
      {"a silent server", MessageId::TestDiscovery, false, false, MessageId::EngineSilent},
      {"a change request not awaited", MessageId::TestMapping, false, true,
       MessageId::EngineSilent},
      {"the filtering test's change request", MessageId::TestFiltering, true, true,
       MessageId::EngineChangeSilent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Message> lines;
    const TraceSink sink = [&](const Message& line) { lines.push_back(line); };
    auto socket = UdpSocket::bind(test::endpointOf({127, 0, 0, 1}, 0));
    ASSERT_TRUE(socket.ok());
    Pacer pacer;
    TransactionEngine engine(Clock::now() + 300ms, pacer, &sink);
    const std::size_t s = engine.addSocket(std::move(socket).value());
    engine.labelSocket(s, Message(c.test), c.changeSilenceExpected);
    engine.request(s, silent.primary(), c.change, c.change, "silent");
    EXPECT_FALSE(engine.run().failed());
    ASSERT_FALSE(lines.empty());
    for (const Message& line : lines) {
      ASSERT_EQ(line.id(), MessageId::TraceOfTest);
      EXPECT_EQ(say(line, Language::English)
                    .rfind("[" + say(Message(c.test), Language::English) + "] ", 0),
                0u);
    }
    const std::string last = say(lines.back(), Language::English);
    EXPECT_EQ(say(Message(c.last, {silent.primary().text(), std::to_string(kStunCopies)}),
                  Language::English),
              last.substr(last.find("] ") + 2));
    // Once: a second run of the same engine does not say it again.
    const std::size_t before = lines.size();
    EXPECT_FALSE(engine.run().failed());
    EXPECT_EQ(lines.size(), before);
  }
  // An engine that stopped early had what it needed: what it left pending is no silence.
  std::vector<Message> lines;
  const TraceSink sink = [&](const Message& line) { lines.push_back(line); };
  auto socket = UdpSocket::bind(test::endpointOf({127, 0, 0, 1}, 0));
  ASSERT_TRUE(socket.ok());
  Pacer pacer;
  TransactionEngine engine(Clock::now() + 20s, pacer, &sink);
  const std::size_t s = engine.addSocket(std::move(socket).value());
  const auto answered = engine.request(s, plain.primary(), false, false, "plain");
  engine.request(s, silent.primary(), false, false, "silent");
  engine.stopWhen([&] { return engine.state(answered).done(); });
  EXPECT_FALSE(engine.run().failed());
  for (const Message& line : lines)
    EXPECT_NE(line.id(), MessageId::EngineSilent) << say(line, Language::English);
}

}  // namespace
}  // namespace zelvo
