// Why no server was found, from what discovery saw: one row for each way it can end.
#include <gtest/gtest.h>

#include "detect/net/reachability.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

const Endpoint kA = test::endpointOf({198, 51, 100, 10}, 3478);
const Error kRouted;
const Error kUnreachable("route to 192.0.2.1:3478: connect: Network is unreachable");

NameResolution resolved(const std::string& name, const Endpoint& e) {
  return {name, e, false};
}
NameResolution failed(const std::string& name) {
  return {name, Error("lookup " + name + ": Name or service not known"), false};
}
NameResolution timedOut(const std::string& name) {
  return {name, Error("lookup " + name + ": name resolution timed out"), true};
}

TEST(ExplainNoServer, EachWayDiscoveryCanEndEmpty) {
  struct Row {
    const char* what;
    std::vector<NameResolution> names;
    std::vector<Error> routes;
    NoServerCause cause;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"names resolved, a route out, silence: the firewall case",
       {resolved("a", kA)},
       {kRouted},
       NoServerCause::Silent,
       "no STUN server answered"},
      {"a silent resolver",
       {timedOut("a"), timedOut("b")},
       {kRouted, kRouted},
       NoServerCause::ResolutionTimedOut,
       "name resolution timed out: the resolver gave no answer within 2.5 s for 2 of 2 names"},
      {"one name failed, the rest timed out: still the resolver's silence",
       {failed("a"), timedOut("b")},
       {kRouted, kRouted},
       NoServerCause::ResolutionTimedOut,
       "name resolution timed out: the resolver gave no answer within 2.5 s for 1 of 2 names"},
      {"offline: the resolver failed at once and there is no route anywhere",
       {failed("a")},
       {kUnreachable, kUnreachable},
       NoServerCause::NoNetwork,
       "no network: this host has no route to the internet (" + kUnreachable.message() + ")"},
      {"offline with literal addresses or a hosts file",
       {resolved("a", kA)},
       {kUnreachable},
       NoServerCause::NoNetwork,
       "no network: this host has no route to the servers (" + kUnreachable.message() + ")"},
      {"a route for one family is a way out",
       {failed("a")},
       {kUnreachable, kRouted},
       NoServerCause::Unresolved,
       "no server name resolved (lookup a: Name or service not known)"},
      {"some names answered, one timed out, the servers were silent",
       {resolved("a", kA), timedOut("b")},
       {kRouted},
       NoServerCause::Silent,
       "no STUN server answered; name resolution timed out for 1 of 2 names"},
  };
  for (const Row& row : rows) {
    const NoServerReason reason = explainNoServer(row.names, row.routes, 2500ms);
    EXPECT_EQ(reason.cause, row.cause) << row.what;
    EXPECT_EQ(reason.text, row.text) << row.what;
  }
}

TEST(ExplainNoServer, TheWindowIsSaidAsWritten) {
  const std::vector<NameResolution> names = {timedOut("a")};
  EXPECT_NE(explainNoServer(names, {kRouted}, 3s).text.find("within 3 s "), std::string::npos);
  EXPECT_NE(explainNoServer(names, {kRouted}, 250ms).text.find("within 0.25 s "),
            std::string::npos);
}

TEST(RoutesOut, LoopbackIsRoutedAndNothingResolvedAsksForTheInternet) {
  const std::vector<NameResolution> names = {resolved("a", test::endpointOf({127, 0, 0, 1}, 3478)),
                                             failed("b")};
  const std::vector<Error> routes = routesOut(names);
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_FALSE(routes[0]) << routes[0].message();
  // Whether this machine has a route out is not the test's to know; one look per family is.
  EXPECT_EQ(routesOut({failed("b")}).size(), 2u);
}

}  // namespace
}  // namespace zelvo
