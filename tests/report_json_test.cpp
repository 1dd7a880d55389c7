// The --json documents against fixed examples: member names and order, nulls, escaping.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/check_servers_output.h"
#include "console/classic_output.h"
#include "console/json_writer.h"
#include "console/printed_lines.h"
#include "console/report_output.h"
#include "console/tcp_output.h"
#include "detect/router/port_control_codec.h"
#include "detect/text/wording.h"
#include "tests/stun_bytes.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::endpointOf;

TEST(JsonWriter, EscapesWhatRfc8259RequiresAndPassesUtf8Through) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"主服务器 ✓ 🚀", "\"主服务器 ✓ 🚀\""},
      // Bytes that are not UTF-8 (a stray continuation, a cut sequence, an overlong form, a
      // surrogate) become U+FFFD, so the document still parses.
      {"a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"\xE4\xB8", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(jsonString(c.in), c.out);
}

// The JSON in both languages: only the human text (advice, reasons) changes, never a token.
TEST(JsonOutput, ReportMatchesTheFixedExample) {
  struct Case {
    Language language;
    const char* advice;
    const char* reasons;
  };
  const Case cases[] = {
      {Language::Chinese,
       R"("advice":"路由器之外还有一层 NAT (double NAT), 路由器上的 UPnP 和端口转发只能打开内层: )"
       R"(请把前一级路由器 (如光猫) 设为桥接模式 (bridge mode), 或在两级路由器上都设置端口转发。)"
       R"(局域网内的设备之间请直接用内网地址互联 (路由器不支持回环 Hairpinning)。",)",
       R"("reasons":["主服务器 a \"b\" 没有回应","双重 NAT / CGNAT: 路由器有回应, 但没有给出地址, )"
       R"(说明不了什么"],)"},
      {Language::English,
       R"("advice":"Another NAT stands beyond your router, so UPnP and port forwarding on the )"
       R"(router open only the inner one: put the first router (such as the provider's modem) in )"
       R"(bridge mode, or set up port forwarding on both. Devices on your local network should )"
       R"(reach each other by their local addresses (the router does not support hairpinning).",)",
       R"("reasons":["no answer from the primary server a \"b\"","double NAT / CGNAT: the router )"
       R"(answers but names no address, which tells neither way"],)"},
  };
  for (const Case& c : cases) {
    Report report;
    report.outcome = RunOutcome::PortRestrictedCone;
    report.local = endpointOf({10, 0, 0, 2}, 40000);
    report.mapped = endpointOf({203, 0, 113, 2}, 40000);
    report.servers = {{"stun.\"odd\"\\name\t1:3478", endpointOf({198, 51, 100, 10}, 3478),
                       endpointOf({198, 51, 100, 11}, 3479)},
                      {"[::1]:3478", endpointOf({198, 51, 100, 20}, 3478), std::nullopt}};
    report.nat = true;
    report.mapping = {Behaviour::EndpointIndependent, {}};
    report.filtering = {Behaviour::AddressAndPortDependent, {}};
    report.hairpinning = false;
    report.portPreservation = true;
    report.portSequence = {40000, 40000};
    report.portPredictable = true;
    report.portSamples = 1;
    // The fake full cone: a UDP-only full-cone module, TCP through plain masquerading.
    report.tcp.measured = true;
    report.tcp.mapping = {Behaviour::AddressAndPortDependent, {}};
    report.tcp.mapped = endpointOf({203, 0, 113, 2}, 51000);
    report.tcp.portPreservation = false;
    report.tcp.fakeFullCone = true;
    RouterPart router;
    router.findings.gateway = IpAddress::v4({192, 168, 1, 1});
    router.findings.upnp.found = true;
    router.findings.upnp.external = IpAddress::v4({11, 1, 1, 2});
    router.findings.upnp.connected = true;
    router.findings.upnp.mappingWorks = true;
    router.findings.natPmp.found = true;
    router.findings.natPmp.result = 0;
    router.findings.natPmp.external = IpAddress::v4({11, 1, 1, 2});
    router.findings.pcp.found = true;
    router.findings.pcp.result = 0;
    router.layers.doubleNat = true;
    report.router = router;
    report.reasons = {
        Message(MessageId::ReportNoPrimaryAnswer, {"a \"b\""}),
        Message(MessageId::ReasonNatLayers, {Message(MessageId::RouterReasonNoAddress)})};
    report.duration = std::chrono::milliseconds(2512);
    report.window = std::chrono::milliseconds(800);
    report.ipv6.available = true;
    const Endpoint own{numericUdpEndpoint("[2001:db8:1::2]:1")->address, 40002};
    report.ipv6.local = report.ipv6.mapped = own;
    report.ipv6.translation = {Translation::None, {}};
    report.ipv6.mapping = {Behaviour::EndpointIndependent, {}};
    report.ipv6.filtering = {Behaviour::AddressAndPortDependent, {}};
    report.ipv6.servers = {{"[2001:db8:3::10]:3478", *numericUdpEndpoint("[2001:db8:3::10]:3478"),
                            *numericUdpEndpoint("[2001:db8:3::11]:3479")}};
    report.nat64.prefix = Nat64Prefix{numericUdpEndpoint("[64:ff9b::]:1")->address, 96};
    report.clat = false;
    report.tunnel = "wg0";
    EXPECT_EQ(
        reportJson(report, c.language),
        R"({"schema":"zelvo-nat/1","mode":"report","verdict":"port-restricted-cone",)"
        R"("verdict_family":"ipv4","local":"10.0.0.2:40000","mapped":"203.0.113.2:40000","servers":[)"
        R"({"name":"stun.\"odd\"\\name\t1:3478","endpoint":"198.51.100.10:3478",)"
        R"("alternate":"198.51.100.11:3479"},{"name":"[::1]:3478",)"
        R"("endpoint":"198.51.100.20:3478","alternate":null}],"nat":true,"firewall":null,)"
        R"("mapping":"endpoint-independent","filtering":"address-and-port-dependent",)"
        R"("hairpinning":false,"port_preservation":true,"port_sequence":[40000,40000],)"
        R"("port_predictable":true,"port_samples":1,"tcp":{)"
        R"("mapping":"address-and-port-dependent","mapped":"203.0.113.2:51000",)"
        R"("port_preservation":false,"fake_full_cone":true,"reason":null},"tunnel":"wg0",)"
        R"("router":{"gateway":"192.168.1.1",)"
        R"("upnp":{"found":true,)"
        R"("external":"11.1.1.2","connected":true,"mapping_works":true},"nat_pmp":{"found":true,)"
        R"("result":0,"external":"11.1.1.2"},"pcp":{"found":true,"result":0}},)"
        R"("double_nat":true,"cgnat":null,"ipv6":{"available":true,)"
        R"("local":"[2001:db8:1::2]:40002","mapped":"[2001:db8:1::2]:40002",)"
        R"("translation":"none","mapping":"endpoint-independent",)"
        R"("filtering":"address-and-port-dependent","servers":[{"name":"[2001:db8:3::10]:3478",)"
        R"("endpoint":"[2001:db8:3::10]:3478","alternate":"[2001:db8:3::11]:3479"}],)"
        R"("reasons":[]},"nat64":{"prefix":"64:ff9b::/96","source":"dns64"},"clat":false,)"
        R"("nat_type":"NAT 3","console_grade_approx":"moderate",)" +
            std::string(c.advice) + c.reasons + R"("duration_ms":2512,"window_ms":800})");
  }
}

TEST(JsonOutput, NullsWhereNothingWasSeen) {
  Report report;
  report.outcome = RunOutcome::NoServerReachable;
  report.reasons = {Message(MessageId::ReasonRouterOff)};
  EXPECT_EQ(
      reportJson(report, Language::Chinese),
      R"({"schema":"zelvo-nat/1","mode":"report","verdict":"no-server",)"
      R"("verdict_family":null,"local":null,)"
      R"("mapped":null,"servers":[],"nat":null,"firewall":null,"mapping":"unknown","filtering":"unknown",)"
      R"("hairpinning":null,"port_preservation":null,"port_sequence":[],)"
      R"("port_predictable":null,"port_samples":0,"tcp":null,"tunnel":null,"router":null,)"
      R"("double_nat":null,)"
      R"("cgnat":null,"ipv6":{"available":false,"local":null,"mapped":null,)"
      R"("translation":null,"mapping":null,"filtering":null,"servers":[],"reasons":[]},)"
      R"("nat64":{"prefix":null,"source":null},"clat":null,)"
      R"("nat_type":null,"console_grade_approx":null,)"
      R"("advice":"请检查网络连接，或用 --server 指定可用的 STUN 服务器。",)"
      R"("reasons":["路由器 (router): 路由器检测已关闭"],"duration_ms":0,"window_ms":null})");

  RunRecord classic;
  classic.outcome = RunOutcome::FullCone;
  classic.local = endpointOf({10, 0, 0, 2}, 5);
  classic.mapped = endpointOf({203, 0, 113, 2}, 6);
  classic.servers = {{"a:1", endpointOf({198, 51, 100, 10}, 1), std::nullopt}};
  EXPECT_EQ(classicJson(classic, Language::English),
            R"({"schema":"zelvo-nat/1","mode":"classic","verdict":"full-cone",)"
            R"("local":"10.0.0.2:5","mapped":"203.0.113.2:6","servers":[{"name":"a:1",)"
            R"("endpoint":"198.51.100.10:1","alternate":null}],"nat_type":"NAT 1",)"
            R"("change_ignored":null,"filtering_tested":true,"filtering_reason":null})");
  classic.outcome = RunOutcome::PortRestrictedCone;
  classic.filteringUntested = Message(MessageId::ClassicNoOtherAddress, {"a:1"});
  // The reason speaks the run's language; the tokens around it do not change.
  const std::string untested = classicJson(classic, Language::English);
  EXPECT_NE(untested.find(R"("filtering_tested":false,"filtering_reason":"a:1 names no other)"),
            std::string::npos)
      << untested;
  const std::string untestedZh = classicJson(classic, Language::Chinese);
  EXPECT_NE(untestedZh.find(R"("verdict":"port-restricted-cone",)"), std::string::npos);
  EXPECT_NE(untestedZh.find(R"("filtering_tested":false,"filtering_reason":"a:1 未给出)"),
            std::string::npos)
      << untestedZh;
  classic.outcome = RunOutcome::Symmetric;
  EXPECT_NE(classicJson(classic, Language::English)
                .find(R"("filtering_tested":null,"filtering_reason":null})"),
            std::string::npos)
      << classicJson(classic, Language::English);

  ServerChecks checks;
  ServerCheck check;
  check.name = "s\n";
  check.endpoint = endpointOf({198, 51, 100, 10}, 3478);
  check.reachable = true;
  check.roundTrip = std::chrono::milliseconds(12);
  check.alternate = endpointOf({198, 51, 100, 11}, 3479);
  check.changeIp = true;
  check.changePort = false;
  check.responsePort = true;
  check.notes = {Message(MessageId::NoteNoOtherAddress)};
  checks.servers = {check, ServerCheck{"down", std::nullopt, false, {}, {}, {}, {}, {}}};
  for (const auto& [language, note] :
       {std::pair{Language::English, "names no other address (OTHER-ADDRESS / CHANGED-ADDRESS)"},
        std::pair{Language::Chinese, "没有提供备用地址 (OTHER-ADDRESS / CHANGED-ADDRESS)"}}) {
    EXPECT_EQ(checkServersJson(checks, language),
              R"({"schema":"zelvo-nat/1","mode":"check-servers","servers":[{"name":"s\n",)"
              R"("endpoint":"198.51.100.10:3478","family":"ipv4","reachable":true,"rtt_ms":12,)"
              R"("alternate":"198.51.100.11:3479","change_ip":true,"change_port":false,)"
              R"("response_port":true,"response_address":null,"notes":[")" +
                  std::string(note) +
                  R"("]},{"name":"down","endpoint":null,"family":null,"reachable":false,)"
                  R"("rtt_ms":null,"alternate":null,"change_ip":null,"change_port":null,)"
                  R"("response_port":null,"response_address":null,"notes":[]}]})");
  }
}

// The one line the classic console adds on stderr when its cone verdict's filtering is a bound.
// The family the verdict describes: the primary's, IPv4 through a NAT64, none without a verdict;
// a verdict taken from the IPv6 side says so in the text too.
TEST(JsonOutput, VerdictFamilyIsThePrimarysFamily) {
  const struct {
    const char* primary;  // none: no server
    bool viaNat64;
    bool fromIpv6;
    const char* family;
  } cases[] = {
      {"198.51.100.10:3478", false, false, R"("verdict_family":"ipv4")"},
      {"[2001:db8:64::c633:640a]:3478", true, false, R"("verdict_family":"ipv4")"},
      {"[2001:db8:3::10]:3478", false, true, R"("verdict_family":"ipv6")"},
      {nullptr, false, false, R"("verdict_family":null)"},
  };
  for (const auto& c : cases) {
    Report report;
    report.outcome = RunOutcome::OpenInternet;
    if (c.primary)
      report.servers = {{c.primary, *numericUdpEndpoint(c.primary), std::nullopt}};
    else
      report.failure =
          ModeFailure{RunOutcome::NoServerReachable, Message(MessageId::ReasonRouterOff)};
    report.viaNat64 = c.viaNat64;
    report.verdictFromIpv6 = c.fromIpv6;
    EXPECT_NE(reportJson(report, Language::English).find(c.family), std::string::npos)
        << (c.primary ? c.primary : "none");
    const std::vector<std::string> text = reportText(report, Language::English);
    EXPECT_EQ(std::count(text.begin(), text.end(),
                         "It describes IPv6: no server answered over IPv4 UDP, the IPv6 ones did"),
              c.fromIpv6 ? 1 : 0);
  }
}

// Beside "Full Cone", a UDP-only module's TCP is said in words with what it means, and TCP
// filtering is said not to be measurable here; with --no-tcp none of it shows.
TEST(ReportText, SaysTheTcpMappingBesideTheVerdict) {
  Report report;
  report.outcome = RunOutcome::FullCone;
  report.servers = {{"a", endpointOf({198, 51, 100, 10}, 3478), std::nullopt}};
  report.mapped = endpointOf({203, 0, 113, 2}, 40000);
  report.mapping = {Behaviour::EndpointIndependent, {}};
  report.tcp.measured = true;
  report.tcp.mapping = {Behaviour::AddressAndPortDependent, {}};
  report.tcp.mapped = endpointOf({203, 0, 113, 2}, 51000);
  report.tcp.portPreservation = false;
  report.tcp.fakeFullCone = true;
  const auto has = [](const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  const std::vector<std::string> text = reportText(report, Language::English);
  EXPECT_TRUE(has(text,
                  "TCP: the port changes per destination (address and port-dependent), "
                  "mapped 203.0.113.2:51000"));
  EXPECT_TRUE(has(text, "TCP port preservation: no"));
  EXPECT_TRUE(has(text, "TCP: the full cone covers UDP only"));
  EXPECT_TRUE(has(text, "TCP filtering: cannot be measured against a public STUN server"));
  for (Language language : {Language::Chinese, Language::TraditionalChinese}) {
    const std::vector<std::string> zh = reportText(report, language);
    EXPECT_EQ(zh.size(), text.size());
  }
  report.tcp = TcpMappingJudged{};
  EXPECT_FALSE(has(reportText(report, Language::English), "TCP"));
}

TEST(ClassicWarning, SaysWhyFilteringWasNotTested) {
  struct Case {
    RunOutcome outcome;
    std::optional<Message> changeIgnored, untested;
    const char* english;  // a part of the line, or nullptr for none
    const char* chinese;
  };
  const Message noOther(MessageId::ClassicNoOtherAddress, {"s"});
  const Message ownAddress(MessageId::ClassicChangeIpIgnored, {"s", "198.51.100.10:1"});
  const Case cases[] = {
      {RunOutcome::PortRestrictedCone, std::nullopt, noOther,
       "warning: filtering could not be tested: s names no other address",
       "警告: 无法测试过滤: s 未给出"},
      {RunOutcome::RestrictedCone, std::nullopt, noOther, "filtering could not be tested: s",
       "无法测试过滤: s"},
      {RunOutcome::PortRestrictedCone, ownAddress, noOther,
       "s answered a change-IP request from 198.51.100.10:1, its own address; it ignores "
       "CHANGE-REQUEST",
       "s 从它自己的地址 198.51.100.10:1 回应了改变 IP 的请求; 它忽略 CHANGE-REQUEST"},
      {RunOutcome::PortRestrictedCone, std::nullopt, std::nullopt, nullptr, nullptr},
      {RunOutcome::Symmetric, std::nullopt, noOther, nullptr, nullptr},
      {RunOutcome::FullCone, std::nullopt, noOther, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    RunRecord record;
    record.outcome = c.outcome;
    record.changeIgnored = c.changeIgnored;
    record.filteringUntested = c.untested;
    const auto warning = classicWarning(record);
    ASSERT_EQ(warning.has_value(), c.english != nullptr);
    if (!warning)
      continue;
    const std::string english = say(*warning, Language::English);
    const std::string chinese = say(*warning, Language::Chinese);
    SCOPED_TRACE(english + " / " + chinese);
    EXPECT_NE(english.find(c.english), std::string::npos);
    EXPECT_NE(chinese.find(c.chinese), std::string::npos);
    EXPECT_FALSE(test::hasCjk(english));
    EXPECT_EQ(english.find('\n'), std::string::npos);
    EXPECT_EQ(chinese.find('\n'), std::string::npos);
  }
}

// The report's text in each language: the words of its lines, and where a line starts.
struct TextLanguage {
  Language language;
  const char* gatewayLine;
  const char* adviceLine;  // how the router section's advice line starts
  const char* notProbed;
  const char* grade;  // how the grade line starts
};
const TextLanguage kTextLanguages[] = {
    {Language::Chinese, "路由器 (Router): 网关 (gateway) 192.168.1.1",
     "  路由器建议: ", "路由器 (Router): 未检测 (not probed, 原因见下)",
     "游戏主机 NAT 等级 (console grade, approximate / 近似): "},
    {Language::English, "Router: gateway 192.168.1.1", "  Router advice: ",
     "Router: not probed (the reasons are below)", "Game console NAT grade (approximate): "},
};

// Every English line free of Chinese: a line worded from the wrong table shows up here.
void expectOneLanguage(const std::vector<std::string>& lines, Language language) {
  if (language != Language::English)
    return;
  for (const std::string& line : lines)
    EXPECT_FALSE(test::hasCjk(line)) << line;
}

// The router section of the text: the advice follows what limits the user first.
TEST(ReportText, RouterSectionAdvice) {
  const IpAddress external = IpAddress::v4({11, 1, 1, 2});
  struct Case {
    const char* name;
    bool upnp;
    bool natPmpExternal;
    std::optional<bool> nat;
    std::optional<bool> doubleNat;
    std::optional<bool> cgnat;
    const char* advice[2];  // Chinese, English
  };
  const Case cases[] = {
      {"CGNAT beats everything",
       true,
       true,
       true,
       true,
       true,
       {"运营商级 NAT (CGNAT) 之后", "behind your provider's NAT (CGNAT)"}},
      {"double NAT beats UPnP",
       true,
       false,
       true,
       true,
       std::nullopt,
       {"桥接模式 (bridge mode)", "bridge mode"}},
      {"UPnP found",
       true,
       false,
       true,
       false,
       false,
       {"通常可以自行打开端口", "can usually open their own ports"}},
      {"NAT-PMP found",
       false,
       true,
       true,
       false,
       false,
       {"通常可以自行打开端口", "can usually open their own ports"}},
      {"nothing, no NAT",
       false,
       false,
       false,
       false,
       false,
       {"无需端口转发", "no port forwarding is needed"}},
      // No NAT toward an IPv6 server, the IPv4 router unmeasured: nothing said of its NAT.
      {"nothing, no NAT on another path",
       false,
       false,
       false,
       std::nullopt,
       std::nullopt,
       {"手动设置端口转发", "set up port forwarding in the router by hand"}},
      {"nothing, behind a NAT",
       false,
       false,
       true,
       std::nullopt,
       std::nullopt,
       {"手动设置端口转发", "set up port forwarding in the router by hand"}},
  };
  for (const TextLanguage& l : kTextLanguages) {
    const std::size_t which = l.language == Language::Chinese ? 0 : 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Report report;
      report.nat = c.nat;
      report.mapped = endpointOf({203, 0, 113, 2}, 40000);
      RouterPart router;
      router.findings.gateway = IpAddress::v4({192, 168, 1, 1});
      router.findings.upnp.found = c.upnp;
      if (c.upnp)
        router.findings.upnp.external = external;
      router.findings.natPmp.found = c.natPmpExternal;
      if (c.natPmpExternal) {
        router.findings.natPmp.result = 0;
        router.findings.natPmp.external = external;
      }
      router.layers.doubleNat = c.doubleNat;
      router.layers.cgnat = c.cgnat;
      report.router = router;
      std::string advice;
      bool gatewayLine = false;
      const std::vector<std::string> lines = reportText(report, l.language);
      for (const std::string& line : lines) {
        if (line.rfind(l.adviceLine, 0) == 0)
          advice = line;
        gatewayLine = gatewayLine || line == l.gatewayLine;
      }
      EXPECT_TRUE(gatewayLine);
      EXPECT_NE(advice.find(c.advice[which]), std::string::npos) << advice;
      expectOneLanguage(lines, l.language);
    }

    Report off;
    const std::vector<std::string> lines = reportText(off, l.language);
    EXPECT_NE(std::find(lines.begin(), lines.end(), l.notProbed), lines.end());
  }

  // A UPnP IGD whose mapping test failed opens nothing: apps cannot open ports themselves.
  Report failed;
  failed.nat = true;
  failed.mapped = endpointOf({203, 0, 113, 2}, 40000);
  RouterPart router;
  router.findings.upnp.found = true;
  router.findings.upnp.mappingWorks = false;
  router.findings.upnp.mappingDetail =
      Message(MessageId::UpnpAddRefused, {"718", "ConflictInMappingEntry"});
  failed.router = router;
  const std::vector<std::string> failedLines = reportText(failed, Language::Chinese);
  EXPECT_NE(
      std::find(failedLines.begin(), failedLines.end(),
                "  路由器建议: 路由器有 UPnP IGD, 但端口映射测试失败 (AddPortMapping: UPnP 错误 "
                "718 ConflictInMappingEntry): 游戏和软件无法自行打开端口, 请检查路由器的 UPnP "
                "设置, 或手动设置端口"
                "转发 (Port Forwarding)。"),
      failedLines.end());
}

// The verdict and grade lines say what was not measured: an untold filtering makes the cautious
// verdict a lower bound, an untold mapping leaves Symmetric open too. The grade's token stays.
TEST(ReportText, VerdictLinesSayWhatWasNotMeasured) {
  using B = Behaviour;
  struct Case {
    const char* what;
    RunOutcome outcome;
    B mapping, filtering;
    const char* verdict[2];  // Chinese, English
    const char* grade[2];    // after the grade line's start; null: no grade line
  };
  const Case cases[] = {
      {"open host behind a stateful firewall",
       RunOutcome::OpenInternet,
       B::EndpointIndependent,
       B::AddressAndPortDependent,
       {"检测结果: Open Internet behind a stateful firewall (无 NAT / 纯公网 IP; "
        "有状态防火墙只放行本机所发请求的回包)",
        "Result: Open Internet behind a stateful firewall (no NAT, a public IP address; only "
        "replies to what this computer sent come in)"},
       {"中等 (moderate)", "moderate"}},
      {"measured",
       RunOutcome::PortRestrictedCone,
       B::EndpointIndependent,
       B::AddressAndPortDependent,
       {"检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)",
        "Result: Port-Restricted Cone NAT (NAT 3)"},
       {"中等 (moderate)", "moderate"}},
      {"filtering untold",
       RunOutcome::PortRestrictedCone,
       B::EndpointIndependent,
       B::Unknown,
       {"检测结果: 至少 Port-Restricted Cone NAT (端口受限锥型或更开放 / NAT 3 或更好; 过滤行为未能"
        "测定)",
        "Result: at least Port-Restricted Cone NAT (NAT 3 or better; filtering could not be "
        "told)"},
       {"至少中等 (moderate)", "at least moderate"}},
      {"nothing told",
       RunOutcome::PortRestrictedCone,
       B::Unknown,
       B::Unknown,
       {"检测结果: 暂定 Port-Restricted Cone NAT (端口受限锥型 / NAT 3): 过滤行为和映射行为都未能"
        "测定, 实际可能更开放, 也可能是 Symmetric NAT (对称型 NAT / NAT 4)",
        "Result: Port-Restricted Cone NAT (NAT 3) assumed: neither filtering nor mapping could be "
        "determined, so it may be more open, or Symmetric NAT (NAT 4)"},
       {"中等 (moderate) (暂定; 可能更好, 也可能是严格 / strict)",
        "moderate assumed, perhaps better, perhaps strict"}},
      {"open, filtering untold",
       RunOutcome::OpenInternet,
       B::EndpointIndependent,
       B::Unknown,
       {"检测结果: Open Internet (无 NAT / 纯公网 IP; 过滤行为未能测定, 可能有状态防火墙)",
        "Result: Open Internet (no NAT, a public IP address; filtering could not be told, so a "
        "stateful firewall may stand in the way)"},
       {"至少中等 (moderate)", "at least moderate"}},
      {"symmetric, kind untold",
       RunOutcome::Symmetric,
       B::Unknown,
       B::Unknown,
       {"检测结果: Symmetric NAT (对称型 NAT / NAT 4)", "Result: Symmetric NAT (NAT 4)"},
       {"严格 (strict)", "strict"}},
      {"no verdict, though the primary answered",
       RunOutcome::NoServerReachable,
       B::Unknown,
       B::Unknown,
       {"检测结果: 无法得出结论 (主服务器有回应, 但未回应映射测试) (no verdict)",
        "Result: no verdict (the primary server answered, but not the mapping test)"},
       {nullptr, nullptr}},
  };
  for (const TextLanguage& l : kTextLanguages) {
    const std::size_t which = l.language == Language::Chinese ? 0 : 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Report report;
      report.outcome = c.outcome;
      report.servers = {{"a:1", endpointOf({198, 51, 100, 10}, 1), std::nullopt}};
      report.mapping.behaviour = c.mapping;
      report.filtering.behaviour = c.filtering;
      const std::vector<std::string> lines = reportText(report, l.language);
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.verdict[which]), lines.end())
          << c.verdict[which];
      const std::string grade = l.grade;
      const auto gradeLine = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(grade, 0) == 0;
      });
      EXPECT_EQ(gradeLine == lines.end() ? std::string() : *gradeLine,
                c.grade[which] != nullptr ? grade + c.grade[which] : std::string());
      expectOneLanguage(lines, l.language);
    }
  }
}

// Where nothing was measured, the text says so in one line rather than leave a heading empty or
// advise on a router for a NAT it never saw: an IPv6 address with no IPv6 server to ask is "not
// tested (why)", and a run no server answered gives no router advice to forward ports.
TEST(ReportText, WhatWasNotMeasuredTakesOneLine) {
  Report report;
  report.outcome = RunOutcome::NoServerReachable;
  report.ipv6.available = true;
  report.ipv6.reasons = {Message(MessageId::Ipv6ReasonNoServer)};
  RouterPart router;
  router.findings.gateway = IpAddress::v4({192, 168, 1, 1});
  report.router = router;
  struct Words {
    const char* notTested;
    const char* why;
  };
  const Words words[] = {
      {"IPv6: 未检测 (列表中没有任何服务器有 IPv6 地址)", "没有任何服务器有 IPv6"},
      {"IPv6: not tested (no listed server has an IPv6 address)", "no listed server has an IPv6"}};
  for (const TextLanguage& l : kTextLanguages) {
    const Words& w = words[l.language == Language::Chinese ? 0 : 1];
    const std::vector<std::string> lines = reportText(report, l.language);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), w.notTested), 1);
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [&](const std::string& line) { return line.find(w.why) != std::string::npos; }),
              1);  // the reason is said once, on that line
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\r\nIPv6:"), 0);
    for (const std::string& line : lines)
      EXPECT_NE(line.rfind(l.adviceLine, 0), 0u) << line;
  }
}

// The verdict block opens the report, so a gamer reads the result and what to do first, and
// Through a VPN the result block says whose NAT it is, and the router section that it saw only the
// local gateway; without one, neither line.
TEST(ReportText, ATunnelSaysWhoseNatTheResultIs) {
  struct Case {
    Language language;
    const char* result;
    const char* router;
  };
  const Case cases[] = {
      {Language::English,
       "Through the VPN tunnel wg0: this result describes the tunnel's exit, not your local router",
       "  Only the local gateway was measured: the VPN tunnel wg0 carries the traffic past it"},
      {Language::Chinese, "经由 VPN 隧道 wg0: 此结果描述的是隧道出口的 NAT, 而非本地路由器",
       "  只测量了本地网关: VPN 隧道 wg0 让流量绕过了它"},
      {Language::TraditionalChinese,
       "經由 VPN 隧道 wg0: 此結果描述的是隧道出口的 NAT, 而非本地路由器",
       "  只測量了本地閘道器: VPN 隧道 wg0 讓流量繞過了它"},
  };
  for (const Case& c : cases) {
    Report report;
    report.outcome = RunOutcome::FullCone;
    report.servers = {{"a:1", endpointOf({198, 51, 100, 10}, 1), std::nullopt}};
    report.mapped = endpointOf({203, 0, 113, 2}, 40000);
    RouterPart router;
    router.findings.gateway = IpAddress::v4({192, 168, 1, 1});
    report.router = router;
    const std::vector<std::string> plain = reportText(report, c.language);
    report.tunnel = "wg0";
    const std::vector<std::string> lines = reportText(report, c.language);
    const auto at = [&](const std::vector<std::string>& text, const char* line) {
      return std::find(text.begin(), text.end(), line) - text.begin();
    };
    // Inside the result block, after the verdict, so --quiet's line stays the verdict.
    EXPECT_EQ(at(lines, c.result), 2);
    EXPECT_EQ(verdictLineOf(lines), verdictLineOf(plain));
    // Right under the gateway line.
    const auto routerAt = at(lines, c.router);
    ASSERT_LT(routerAt, static_cast<std::ptrdiff_t>(lines.size()));
    EXPECT_NE(lines[routerAt - 1].find("192.168.1.1"), std::string::npos);
    EXPECT_EQ(lines.size(), plain.size() + 2);
    EXPECT_EQ(at(plain, c.result), static_cast<std::ptrdiff_t>(plain.size()));
    EXPECT_EQ(at(plain, c.router), static_cast<std::ptrdiff_t>(plain.size()));
  }
}

// --quiet's one line (the line after the first rule) is whole: it sends nobody to reasons below
// that --quiet does not print. The port sequence waits for --verbose.
TEST(ReportText, ResultBlockComesFirst) {
  using B = Behaviour;
  struct Case {
    const char* what;
    RunOutcome outcome;
    B mapping, filtering;
    bool grade;
  };
  const Case cases[] = {
      {"measured", RunOutcome::PortRestrictedCone, B::EndpointIndependent,
       B::AddressAndPortDependent, true},
      {"filtering untold", RunOutcome::PortRestrictedCone, B::EndpointIndependent, B::Unknown,
       true},
      {"nothing told", RunOutcome::PortRestrictedCone, B::Unknown, B::Unknown, true},
      {"open, filtering untold", RunOutcome::OpenInternet, B::EndpointIndependent, B::Unknown,
       true},
      {"no verdict", RunOutcome::NoServerReachable, B::Unknown, B::Unknown, false},
      {"udp blocked", RunOutcome::UdpBlocked, B::Unknown, B::Unknown, false},
  };
  for (const TextLanguage& l : kTextLanguages) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Report report;
      report.outcome = c.outcome;
      report.servers = {{"a:1", endpointOf({198, 51, 100, 10}, 1), std::nullopt}};
      report.mapped = endpointOf({203, 0, 113, 2}, 40000);
      report.mapping.behaviour = c.mapping;
      report.filtering.behaviour = c.filtering;
      report.portSequence = {40000, 40001};
      const std::vector<std::string> lines = reportText(report, l.language);
      const std::size_t adviceAt = c.grade ? 4 : 3;
      ASSERT_GT(lines.size(), adviceAt + 1);
      EXPECT_EQ(lines[0], lines[adviceAt + 1]);
      EXPECT_EQ(verdictLineOf(lines), lines[1]);
      for (const char* below : {"below", "见下"})
        EXPECT_EQ(lines[1].find(below), std::string::npos) << lines[1];
      if (c.grade) {
        EXPECT_EQ(lines[2].rfind(l.grade, 0), 0u) << lines[2];
      }
      EXPECT_EQ(lines[adviceAt].rfind(l.language == Language::Chinese ? "建议: " : "Advice: ", 0),
                0u)
          << lines[adviceAt];
      const auto sequence = [](const std::vector<std::string>& text) {
        return std::count_if(text.begin(), text.end(), [](const std::string& line) {
          return line.find("(Port sequence)") != std::string::npos ||
                 line.rfind("Port sequence:", 0) == 0;
        });
      };
      EXPECT_EQ(sequence(lines), 0);
      EXPECT_EQ(sequence(reportText(report, l.language, true)), 1);
    }
  }
}

// A report with every part filled, unknowns and reasons included: the Chinese lines stay as the
// labs and users know them (with no English "unknown" left in them), and no English line holds
// a Chinese word.
TEST(ReportText, EveryLineSpeaksTheRunsLanguage) {
  Report report;
  report.outcome = RunOutcome::PortRestrictedCone;
  report.servers = {{"a:1", endpointOf({198, 51, 100, 10}, 1), endpointOf({198, 51, 100, 11}, 2)},
                    {"b:1", endpointOf({198, 51, 100, 20}, 1), std::nullopt}};
  report.local = endpointOf({10, 0, 0, 2}, 40000);
  report.mapped = endpointOf({203, 0, 113, 2}, 40000);
  report.nat = true;
  report.mapping.behaviour = Behaviour::EndpointIndependent;
  report.filtering = {Behaviour::Unknown, Message(MessageId::FilteringNoOtherAddress)};
  report.portSequence = {40000, 40001};
  report.portSamples = 2;
  RouterPart router;
  router.findings.gateway = IpAddress::v4({192, 168, 1, 1});
  router.findings.upnp.found = true;
  router.findings.upnp.externalEmpty = true;
  router.findings.upnp.connected = false;
  router.findings.upnp.connectionStatus = "Disconnected";
  router.findings.upnp.mappingWorks = false;
  router.findings.upnp.mappingDetail =
      Message(MessageId::UpnpAddRefused, {"718", "ConflictInMappingEntry"});
  router.findings.natPmp.found = true;
  router.findings.natPmp.result = kNatPmpNetworkFailure;
  report.router = router;
  report.reasons = {
      Message(MessageId::ReasonFiltering, {*report.filtering.reason}),
      Message(MessageId::ReasonNatLayers, {Message(MessageId::RouterReasonNoAddress)}),
      Message(MessageId::PortPredictionTooFew, {"2"})};
  for (const TextLanguage& l : kTextLanguages) {
    const std::vector<std::string> lines = reportText(report, l.language, true);
    expectOneLanguage(lines, l.language);
    if (l.language != Language::Chinese)
      continue;
    for (const char* line : {
             "✓ 主服务器 (primary): a:1, 备用地址 (other address): 198.51.100.11:2",
             "NAT: 有 NAT (address translated)",
             "回环 (Hairpinning): 未知",
             "端口序列 (Port sequence): 40000, 40001 (+1); 下一个端口未知 (看到 2 个新映射 / new "
             "mappings)",
             "  UPnP IGD: 已找到 (found), 无外部地址 (no external address), 未连接 (Disconnected), "
             "端口映射测试失败 (mapping test: AddPortMapping: UPnP 错误 718 "
             "ConflictInMappingEntry)",
             "  NAT-PMP: 已找到 (found), 结果码 (result) 3 (network failure: 路由器没有公网地址)",
             "  双重 NAT (double NAT): 未知, 运营商级 NAT (CGNAT): 未知",
             "未能测定的原因 (reason): 过滤 (filtering): 主服务器没有提供备用地址 (OTHER-ADDRESS / "
             "CHANGED-ADDRESS), 无法请它从别处回应, 因此无法测试过滤行为",
         }) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
  }

  ServerChecks checks;
  checks.failure =
      modeFailure(RunOutcome::SocketFailed, Error("listen udp 0.0.0.0:0: permission denied"));
  ServerCheck check;
  check.name = "a:1";
  check.reachable = true;
  check.roundTrip = std::chrono::milliseconds(12);
  check.alternate = endpointOf({198, 51, 100, 11}, 2);
  check.changePort = false;
  check.notes = {Message(MessageId::NoteChangeIpCannotShow, {"198.51.100.11:2"})};
  checks.servers = {check, ServerCheck{"down", std::nullopt, false, {}, {}, {}, {}, {}}};
  for (const TextLanguage& l : kTextLanguages) {
    const std::vector<std::string> lines = checkServersText(checks, l.language);
    expectOneLanguage(lines, l.language);
    // With RESPONSE-PORT and RESPONSE-ADDRESS, then which servers suit each test.
    EXPECT_EQ(lines.size(), 11u);
  }
}

// Each fact once, in words rather than the JSON's: a name that did not resolve is not called
// unreachable, a round trip under a millisecond is not 0 ms, and the end says what each test can
// use.
TEST(CheckServersText, SaysEachFactOnceAndWhichServersSuitEachTest) {
  ServerCheck fast;
  fast.name = "fast:1";
  fast.endpoint = endpointOf({127, 0, 0, 1}, 1);
  fast.reachable = true;
  fast.roundTrip = std::chrono::milliseconds(0);
  fast.alternate = endpointOf({127, 0, 0, 2}, 2);
  fast.changeIp = true;
  fast.changePort = true;
  fast.responseAddress = true;
  ServerCheck silent{"silent:1", endpointOf({127, 0, 0, 3}, 1), false, {}, {}, {}, {}, {}};
  silent.notes = {Message(MessageId::NoteNoAnswer)};
  ServerCheck unresolved{"nowhere.invalid:1", std::nullopt, false, {}, {}, {}, {}, {}};
  ServerChecks checks;
  checks.servers = {fast, silent, unresolved};
  const std::vector<std::string> lines = checkServersText(checks, Language::English);
  const std::vector<std::string> expected = {
      "✓ fast:1: answers, round trip < 1 ms, other address 127.0.0.2:2",
      "    change-IP: works (the answer came from the other address)",
      "    change-port: works (the answer came from the other port)",
      "    RESPONSE-PORT: no answer",
      "    RESPONSE-ADDRESS: works (the answer reached the other socket)",
      "✗ silent:1: no answer",
      "✗ nowhere.invalid:1: did not resolve",
      "For the classic run (--classic, the window): fast:1",
      "For the report's filtering test: fast:1",
      "For --lifetime: fast:1",
  };
  EXPECT_EQ(lines, expected);
  for (const std::string& line : lines) {
    for (const char* json : {"true", "false", "null"})
      EXPECT_EQ(line.find(json), std::string::npos) << line;
  }
  checks.servers = {silent};
  EXPECT_EQ(checkServersText(checks, Language::English).back(), "For --lifetime: none of these");
}

// A TCP mapping that could not be told says why in the run's language, the token staying as it is.
TEST(JsonOutput, AnUnknownTcpMappingCarriesItsReason) {
  TcpMappingJudged tcp;
  tcp.measured = true;
  tcp.mapping.reason = Message(
      MessageId::TcpNoPrimaryAnswer,
      {"198.51.100.10:3478",
       Message(MessageId::EngineTcpFailed, {"198.51.100.10:3478", "connect: connection refused"})});
  EXPECT_EQ(tcpJson(tcp, Language::English),
            R"({"mapping":"unknown","mapped":null,"port_preservation":null,)"
            R"("fake_full_cone":false,"reason":"198.51.100.10:3478 gave no answer over TCP: TCP )"
            R"(to 198.51.100.10:3478: connect: connection refused"})");
  EXPECT_EQ(tcpJson(TcpMappingJudged{}, Language::English), "null");
}

}  // namespace
}  // namespace zelvo
