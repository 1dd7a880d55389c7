// STUN over TCP in the engine's loop, against loopback servers: an answer read by its length
// however it trickles in, connections sharing one local port, and every way a server can fail
// ending its own transaction with the reason, within the loop's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "detect/engine/transaction_engine.h"
#include "tests/router/fake_router.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeStunTcpServer;
using test::StunTcpBehaviour;

const Endpoint kLoopback{IpAddress::v4({127, 0, 0, 1}), 0};

TEST(TcpStunTransactions, AnswersFromOneLocalPortReadByTheirLength) {
  FakeStunTcpServer whole(StunTcpBehaviour::Answer);
  FakeStunTcpServer trickled(StunTcpBehaviour::AnswerByteByByte);
  Pacer pacer;
  TransactionEngine engine(Clock::now() + 3s, pacer);
  const auto first = engine.tcp().request(kLoopback, whole.endpoint());
  const std::optional<Endpoint> local = engine.tcp().local(first);
  ASSERT_TRUE(local.has_value());
  const auto second = engine.tcp().request(*local, trickled.endpoint());
  const Deadline began = Clock::now();
  ASSERT_FALSE(engine.run().failed());
  EXPECT_LT(Clock::now() - began, 2s);  // ended by its answers, not its deadline
  for (const auto id : {first, second}) {
    const TransactionState& state = engine.tcp().state(id);
    ASSERT_TRUE(state.arrival.has_value()) << test::english(state.problem);
    // No NAT on loopback: the server sees the connection's own endpoint.
    EXPECT_EQ(*state.arrival->mapped, *local);
  }
}

TEST(TcpStunTransactions, AServerThatFailsEndsItsTransactionWithTheReason) {
  struct Case {
    const char* name;
    std::optional<StunTcpBehaviour> how;  // none: nobody listens
    std::string problem;                  // how the English reason starts; empty: silence
  };
  const Case cases[] = {
      {"nobody listens", std::nullopt, "TCP to 127.0.0.1:"},
      {"reads the request and closes", StunTcpBehaviour::CloseUnanswered, "TCP to 127.0.0.1:"},
      {"answers HTTP", StunTcpBehaviour::SendJunk, "TCP to 127.0.0.1:"},
      {"never answers", StunTcpBehaviour::Silent, ""},
  };
  const char* const words[] = {"refused", "closed before answering", "not a STUN answer", ""};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::optional<FakeStunTcpServer> server;
    const Endpoint to = test::stunTcpTarget(c.how, server);
    Pacer pacer;
    const Deadline end = Clock::now() + 700ms;
    TransactionEngine engine(end, pacer);
    const auto id = engine.tcp().request(kLoopback, to);
    ASSERT_FALSE(engine.run().failed());
    EXPECT_LT(Clock::now() - end, 500ms);  // never past its deadline by more than a turn
    const TransactionState& state = engine.tcp().state(id);
    EXPECT_FALSE(state.arrival.has_value());
    const std::string problem = test::english(state.problem);
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    EXPECT_NE(problem.find(words[i]), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace zelvo
