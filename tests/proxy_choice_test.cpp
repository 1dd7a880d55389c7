// --proxy on the command line and ALL_PROXY in the environment: which proxy a run takes, what it
// says about it, and that no text made from either ever holds the password.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "console/proxy_run.h"
#include "detect/text/wording.h"

namespace zelvo {
namespace {

const char* kSecret = "hunter2";

EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end())
      return std::nullopt;
    return found->second;
  };
}

std::string saidIn(const std::optional<Message>& message, Language language) {
  return message ? say(*message, language) : std::string();
}

TEST(ProxyOption, ReadsAUrlOrNone) {
  const Arguments given = parseArguments({"--proxy", "socks5://u:hunter2@127.0.0.1:7890"});
  ASSERT_EQ(given.action, Arguments::Action::Detect);
  ASSERT_TRUE(given.proxy);
  EXPECT_EQ(given.proxy->shown(), "socks5://u@127.0.0.1:7890");
  EXPECT_EQ(given.proxy->password, kSecret);

  const Arguments none = parseArguments({"--proxy=none", "--classic"});
  EXPECT_EQ(none.action, Arguments::Action::Detect);
  EXPECT_FALSE(none.proxy);
  EXPECT_TRUE(none.proxyOff);
}

// A usage error names the value, the password replaced, in every language.
TEST(ProxyOption, RefusesWhatIsNotASocks5UrlWithoutRepeatingThePassword) {
  for (const char* value : {"http://u:hunter2@proxy:8080", "socks5://u:hunter2@host",
                            "socks5://u:hunter2@host:99999"}) {
    const Arguments parsed = parseArguments({"--proxy", value});
    ASSERT_EQ(parsed.action, Arguments::Action::Invalid) << value;
    for (Language language : {Language::English, Language::Chinese, Language::TraditionalChinese}) {
      const std::string said = saidIn(parsed.problem, language);
      EXPECT_NE(said.find("u:***@"), std::string::npos) << said;
      EXPECT_EQ(said.find(kSecret), std::string::npos) << said;
    }
  }
}

// A URL the line holds anywhere but after --proxy, mistyped or out of place, is named in the
// usage error with its password replaced too.
TEST(ProxyOption, AUrlOutOfPlaceIsNamedWithoutThePassword) {
  const std::vector<std::vector<std::string>> lines = {
      {"--prxy=socks5://u:hunter2@127.0.0.1:7890"},  {"--proxy5=socks5://u:hunter2@127.0.0.1:7890"},
      {"--bogus=socks5://u:hunter2@127.0.0.1:7890"}, {"socks5://u:hunter2@127.0.0.1:7890"},
      {"--", "socks5://u:hunter2@127.0.0.1:7890"},
  };
  for (const auto& line : lines) {
    const Arguments parsed = parseArguments(line);
    ASSERT_EQ(parsed.action, Arguments::Action::Invalid) << line.back();
    for (Language language : {Language::English, Language::Chinese, Language::TraditionalChinese}) {
      const std::string said = saidIn(parsed.problem, language);
      EXPECT_NE(said.find(":***@127.0.0.1:7890"), std::string::npos) << said;
      EXPECT_EQ(said.find(kSecret), std::string::npos) << said;
    }
  }
}

TEST(ProxyOption, PairIsRefusedThroughAProxy) {
  const Arguments parsed = parseArguments({"--pair", "--proxy", "socks5://127.0.0.1:1080"});
  ASSERT_EQ(parsed.action, Arguments::Action::Invalid);
  EXPECT_EQ(parsed.problem->id(), MessageId::ProxyPairRefused);
  EXPECT_EQ(parseArguments({"--pair", "--proxy", "none"}).action, Arguments::Action::Detect);
  // The router's mapping test is the local network's, which a proxied run leaves alone.
  EXPECT_EQ(parseArguments({"--try-mapping", "--proxy", "socks5://127.0.0.1:1080"}).action,
            Arguments::Action::Invalid);
}

struct ChoiceCase {
  const char* what;
  std::vector<std::string> line;
  std::map<std::string, std::string> environment;
  const char* shown;  // the proxy taken, "" for none
  const char* from;
  std::optional<MessageId> notice;
};

TEST(ProxyChoice, TakesTheOptionThenTheEnvironment) {
  const std::string env = "socks5h://u:hunter2@10.0.0.9:1080";
  const std::vector<ChoiceCase> cases = {
      {"nothing", {}, {}, "", "", std::nullopt},
      {"ALL_PROXY",
       {},
       {{"ALL_PROXY", env}},
       "socks5h://u@10.0.0.9:1080",
       "ALL_PROXY",
       MessageId::ProxyFromEnvironment},
      {"all_proxy",
       {},
       {{"all_proxy", env}},
       "socks5h://u@10.0.0.9:1080",
       "all_proxy",
       MessageId::ProxyFromEnvironment},
      {"ALL_PROXY before all_proxy",
       {},
       {{"ALL_PROXY", "socks5://a:1"}, {"all_proxy", env}},
       "socks5://a:1",
       "ALL_PROXY",
       MessageId::ProxyFromEnvironment},
      {"an empty ALL_PROXY",
       {},
       {{"ALL_PROXY", ""}, {"all_proxy", env}},
       "socks5h://u@10.0.0.9:1080",
       "all_proxy",
       MessageId::ProxyFromEnvironment},
      {"an HTTP proxy, ignored",
       {},
       {{"ALL_PROXY", "http://u:hunter2@p:3128"}},
       "",
       "",
       MessageId::ProxyEnvironmentIgnored},
      {"--proxy wins",
       {"--proxy", "socks5://b:2"},
       {{"ALL_PROXY", env}},
       "socks5://b:2",
       "--proxy",
       std::nullopt},
      {"--proxy none", {"--proxy", "none"}, {{"ALL_PROXY", env}}, "", "", std::nullopt},
      {"--pair goes direct, saying so",
       {"--pair"},
       {{"ALL_PROXY", env}},
       "",
       "",
       MessageId::ProxyEnvironmentIgnored},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Arguments args = parseArguments(c.line);
    ASSERT_EQ(args.action, Arguments::Action::Detect);
    const ProxyChoice choice = chooseProxy(args, environmentOf(c.environment));
    EXPECT_EQ(choice.url ? choice.url->shown() : "", c.shown);
    EXPECT_EQ(choice.from, c.from);
    EXPECT_EQ(choice.notice ? std::optional(choice.notice->id()) : std::nullopt, c.notice);
    for (Language language : {Language::English, Language::Chinese}) {
      const std::string said = saidIn(choice.notice, language);
      EXPECT_EQ(said.find(kSecret), std::string::npos) << said;
    }
  }
}

TEST(ProxyJson, IsTheLastMemberAndHoldsNoPassword) {
  EXPECT_EQ(withProxyMember(R"({"schema":"zelvo-nat/1"})", std::nullopt),
            R"({"schema":"zelvo-nat/1","proxy":null})");
  const ProxyNote note{"socks5://u@127.0.0.1:7890", "127.0.0.1:7890", "127.0.0.1:40000"};
  EXPECT_EQ(
      withProxyMember(R"({"mode":"report"})", note),
      R"({"mode":"report","proxy":{"url":"socks5://u@127.0.0.1:7890","relay":"127.0.0.1:40000"}})");
}

}  // namespace
}  // namespace zelvo
