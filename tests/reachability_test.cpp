// Why no server was found, from what discovery saw: one row for each way it can end.
#include <gtest/gtest.h>

#include "detect/net/reachability.h"
#include "detect/text/wording.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

const Endpoint kA = test::endpointOf({198, 51, 100, 10}, 3478);
const Error kRouted;
const Error kUnreachable("route to 192.0.2.1:3478: connect: Network is unreachable");

NameResolution resolved(const std::string& name, const Endpoint& e) {
  return {name, e};
}
NameResolution failed(const std::string& name) {
  return {name, Error("lookup " + name + ": Name or service not known")};
}
NameResolution timedOut(const std::string& name) {
  return {name, Error("lookup " + name + ": name resolution timed out", ErrorKind::TimedOut)};
}

TEST(ExplainNoServer, EachWayDiscoveryCanEndEmpty) {
  struct Row {
    const char* what;
    std::vector<NameResolution> names;
    std::vector<Error> routes;
    NoServerCause cause;
    std::string english;
    std::string chinese;
    bool onStderr;  // the mode's own lines would blame the servers or the names
  };
  const std::vector<Row> rows = {
      {"names resolved, a route out, silence: the firewall case",
       {resolved("a", kA)},
       {kRouted},
       NoServerCause::Silent,
       "no STUN server answered",
       "没有 STUN 服务器回应",
       false},
      {"a silent resolver",
       {timedOut("a"), timedOut("b")},
       {kRouted, kRouted},
       NoServerCause::ResolutionTimedOut,
       "name resolution timed out: the resolver gave no answer within 2.5 s for 2 of 2 names",
       "域名解析超时: 解析器在 2.5 s 内没有回答 2 个名字中的 2 个",
       true},
      {"one name failed, the rest timed out: still the resolver's silence",
       {failed("a"), timedOut("b")},
       {kRouted, kRouted},
       NoServerCause::ResolutionTimedOut,
       "name resolution timed out: the resolver gave no answer within 2.5 s for 1 of 2 names",
       "域名解析超时: 解析器在 2.5 s 内没有回答 2 个名字中的 1 个",
       true},
      {"offline: the resolver failed at once and there is no route anywhere",
       {failed("a")},
       {kUnreachable, kUnreachable},
       NoServerCause::NoNetwork,
       "no network: this host has no route to the internet (" + kUnreachable.message() + ")",
       "无网络: 本机没有通往互联网的路由 (" + kUnreachable.message() + ")",
       true},
      {"offline with literal addresses or a hosts file",
       {resolved("a", kA)},
       {kUnreachable},
       NoServerCause::NoNetwork,
       "no network: this host has no route to the servers (" + kUnreachable.message() + ")",
       "无网络: 本机没有通往服务器的路由 (" + kUnreachable.message() + ")",
       true},
      {"a route for one family is a way out",
       {failed("a")},
       {kUnreachable, kRouted},
       NoServerCause::Unresolved,
       "no server name resolved (lookup a: Name or service not known)",
       "没有一个服务器名字能解析 (lookup a: Name or service not known)",
       false},
      {"some names answered, one timed out, the servers were silent",
       {resolved("a", kA), timedOut("b")},
       {kRouted},
       NoServerCause::Silent,
       "no STUN server answered; name resolution timed out for 1 of 2 names",
       "没有 STUN 服务器回应; 2 个名字中有 1 个解析超时",
       false},
  };
  for (const Row& row : rows) {
    const NoServerReason reason = explainNoServer(row.names, row.routes, 2500ms);
    EXPECT_EQ(reason.cause, row.cause) << row.what;
    EXPECT_EQ(say(reason.message, Language::English), row.english) << row.what;
    EXPECT_EQ(say(reason.message, Language::Chinese), row.chinese) << row.what;
    const std::optional<Message> warning = noServerWarning(reason);
    EXPECT_EQ(warning.has_value(), row.onStderr) << row.what;
    if (warning) {
      EXPECT_EQ(say(*warning, Language::English), row.english) << row.what;
    }
  }
  EXPECT_FALSE(noServerWarning(std::nullopt)) << "a server was reached";
}

TEST(ExplainNoServer, TheWindowIsSaidAsWritten) {
  const std::vector<NameResolution> names = {timedOut("a")};
  EXPECT_NE(
      say(explainNoServer(names, {kRouted}, 3s).message, Language::English).find("within 3 s "),
      std::string::npos);
  EXPECT_NE(say(explainNoServer(names, {kRouted}, 250ms).message, Language::English)
                .find("within 0.25 s "),
            std::string::npos);
}

TEST(RoutesOut, LoopbackIsRoutedAndNothingResolvedAsksForTheInternet) {
  const std::vector<NameResolution> names = {resolved("a", test::endpointOf({127, 0, 0, 1}, 3478)),
                                             failed("b")};
  const std::vector<Error> routes = routesOut(names);
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_FALSE(routes[0].failed()) << routes[0].message();
  // Whether this machine has a route out is not the test's to know; one look per family is.
  EXPECT_EQ(routesOut({failed("b")}).size(), 2u);
}

}  // namespace
}  // namespace zelvo
