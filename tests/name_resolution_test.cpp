// The servers' names resolved all at once under one deadline, against a resolver the test
// controls: what it answers, in which order, and which name never answers at all.
#include <gtest/gtest.h>

#include "detect/net/name_resolution.h"
#include "tests/fake_resolver.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeResolver;

const Endpoint kA = test::endpointOf({198, 51, 100, 10}, 3478);
const Endpoint kB = test::endpointOf({198, 51, 100, 20}, 3478);
const Endpoint kC = test::endpointOf({198, 51, 100, 30}, 3478);

// Far enough away that no test reaches it unless a lookup is left hanging.
Deadline farAway() {
  return Clock::now() + 60s;
}

TEST(ResolveNames, AnswersKeepListOrderWhateverOrderTheyArriveIn) {
  FakeResolver resolver;
  resolver.set("a:3478", kA);
  resolver.set("b:3478", kB);
  resolver.set("c:3478", kC);
  resolver.answerInOrder({"c:3478", "b:3478", "a:3478"});
  const auto names = resolveNames({"a:3478", "b:3478", "c:3478"}, farAway(), resolver.lookup());
  ASSERT_EQ(names.size(), 3u);
  const std::vector<Endpoint> expected = {kA, kB, kC};
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(names[i].endpoint.ok()) << names[i].endpoint.error().message();
    EXPECT_EQ(*names[i].endpoint, expected[i]) << names[i].name;
    EXPECT_FALSE(names[i].timedOut());
  }
  EXPECT_EQ(names[0].name, "a:3478");
}

TEST(ResolveNames, ReturnsOnceEveryNameHasAnsweredFailuresIncluded) {
  FakeResolver resolver;
  resolver.set("a:3478", kA);
  const auto began = Clock::now();
  const auto names = resolveNames({"nowhere:3478", "a:3478"}, farAway(), resolver.lookup());
  // Nothing was left to wait for: far short of the deadline, however slow the machine.
  EXPECT_LT(Clock::now() - began, 30s);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_FALSE(names[0].endpoint.ok());
  EXPECT_FALSE(names[0].timedOut()) << "a lookup that failed is not one that timed out";
  EXPECT_EQ(names[0].endpoint.error().message(), "lookup nowhere:3478: no such name");
  EXPECT_TRUE(names[1].endpoint.ok());
}

TEST(ResolveNames, ANameThatNeverAnswersTimesOutAtTheDeadlineAndOutlivesTheCallSafely) {
  FakeResolver resolver;
  resolver.set("a:3478", kA);
  resolver.set("silent.example:3478", kB, /*released=*/false);
  resolver.set("c:3478", kC);
  const auto deadline = Clock::now() + 200ms;
  auto names =
      resolveNames({"a:3478", "silent.example:3478", "c:3478"}, deadline, resolver.lookup());
  // The silent lookup is still blocked: only the deadline can have ended the wait.
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_LT(Clock::now() - deadline, 20s);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(names[0].endpoint.ok());
  EXPECT_TRUE(names[2].endpoint.ok());
  EXPECT_TRUE(names[1].timedOut());
  ASSERT_FALSE(names[1].endpoint.ok());
  EXPECT_EQ(names[1].endpoint.error().message(),
            "lookup silent.example: name resolution timed out");

  // The late answer lands after the caller has gone, and changes nothing it was given.
  names.clear();
  resolver.release("silent.example:3478");
  EXPECT_TRUE(resolver.waitUntilUnused(20s));
}

TEST(ResolveNames, TheSystemResolverAnswersLiteralsAndRefusesMalformedNames) {
  const auto names = resolveNames({"127.0.0.1:3478", "no-port-given", "[::1]:3479"}, farAway());
  ASSERT_EQ(names.size(), 3u);
  ASSERT_TRUE(names[0].endpoint.ok()) << names[0].endpoint.error().message();
  EXPECT_EQ(names[0].endpoint->text(), "127.0.0.1:3478");
  EXPECT_FALSE(names[1].endpoint.ok());
  EXPECT_FALSE(names[1].timedOut());
  ASSERT_TRUE(names[2].endpoint.ok()) << names[2].endpoint.error().message();
  EXPECT_EQ(names[2].endpoint->port, 3479);
}

TEST(ResolveNames, AnAddressIsReadWithoutTheResolverSoItNeverTimesOut) {
  // A resolver that never answers and a deadline already past: on a loaded machine a lookup
  // thread can miss any window, and an address needs none.
  FakeResolver resolver;
  resolver.set("127.0.0.1:3478", kA, /*released=*/false);
  resolver.set("[::1]:3479", kB, /*released=*/false);
  const auto names =
      resolveNames({"127.0.0.1:3478", "[::1]:3479"}, Clock::now() - 1s, resolver.lookup());
  ASSERT_EQ(names.size(), 2u);
  ASSERT_TRUE(names[0].endpoint.ok()) << names[0].endpoint.error().message();
  EXPECT_EQ(names[0].endpoint->text(), "127.0.0.1:3478");
  ASSERT_TRUE(names[1].endpoint.ok()) << names[1].endpoint.error().message();
  EXPECT_EQ(names[1].endpoint->text(), "[::1]:3479");
  EXPECT_TRUE(resolver.waitUntilUnused(20s)) << "nothing was handed to the resolver";
}

}  // namespace
}  // namespace zelvo
