#include "console/report_output.h"

#include "console/json_writer.h"
#include "detect/report/decision.h"
#include "detect/router/port_control_codec.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

const char* const kRule = "====================================";

std::string endpointJson(const std::optional<Endpoint>& endpoint) {
  return endpoint ? jsonString(endpoint->text()) : "null";
}

std::string nullableName(const char* name) {
  return name != nullptr ? jsonString(name) : "null";
}

std::string serversJson(const std::vector<ServerInUse>& servers) {
  std::vector<std::string> list;
  for (const ServerInUse& s : servers) {
    list.push_back(JsonObject()
                       .add("name", jsonString(s.name))
                       .add("endpoint", jsonString(s.endpoint.text()))
                       .add("alternate", endpointJson(s.alternate))
                       .text());
  }
  return jsonArray(list);
}

std::string stringsJson(const std::vector<std::string>& texts) {
  std::vector<std::string> list;
  for (const std::string& t : texts)
    list.push_back(jsonString(t));
  return jsonArray(list);
}

// The classic log's verdict line for each outcome, so both read alike.
const char* verdictLine(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::OpenInternet:
      return "检测结果: Open Internet (无 NAT / 纯公网 IP)";
    case RunOutcome::FullCone:
      return "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)";
    case RunOutcome::RestrictedCone:
      return "检测结果: Restricted Cone NAT (地址受限锥型 / NAT 2)";
    case RunOutcome::PortRestrictedCone:
      return "检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)";
    case RunOutcome::Symmetric:
      return "检测结果: Symmetric NAT (对称型 NAT / NAT 4)";
    case RunOutcome::UdpBlocked:
      return "检测结果: UDP 端口被完全封锁 (UDP Blocked)";
    case RunOutcome::NoServerReachable:
      return "检测结果: 无法连接到任何 STUN 服务器 (no server)";
    case RunOutcome::LocalAddressFailed:
    case RunOutcome::SocketFailed:
      break;
  }
  return "检测结果: 无法打开本地 UDP 端口 (socket failed)";
}

std::string mappingLine(Behaviour b) {
  switch (b) {
    case Behaviour::EndpointIndependent:
      return "映射行为 (Mapping): Endpoint-Independent Mapping (端点无关: "
             "对所有目标使用同一个公网地址和端口)";
    case Behaviour::AddressDependent:
      return "映射行为 (Mapping): Address-Dependent Mapping (地址相关: 每个目标 IP 换一个公网端口)";
    case Behaviour::AddressAndPortDependent:
      return "映射行为 (Mapping): Address and Port-Dependent Mapping (地址和端口相关: 每个目标 "
             "IP+端口 换一个公网端口)";
    case Behaviour::Unknown:
      break;
  }
  return "映射行为 (Mapping): unknown (无法测定, 原因见下)";
}

std::string filteringLine(Behaviour b) {
  switch (b) {
    case Behaviour::EndpointIndependent:
      return "过滤行为 (Filtering): Endpoint-Independent Filtering (端点无关: "
             "任何外部主机都能发包进来)";
    case Behaviour::AddressDependent:
      return "过滤行为 (Filtering): Address-Dependent Filtering (地址相关: 只放行你联系过的 IP, "
             "任意端口)";
    case Behaviour::AddressAndPortDependent:
      return "过滤行为 (Filtering): Address and Port-Dependent Filtering (地址和端口相关: "
             "只放行你联系过的 IP+端口)";
    case Behaviour::Unknown:
      break;
  }
  return "过滤行为 (Filtering): unknown (无法测定, 原因见下)";
}

std::string yesNo(const std::optional<bool>& value, const char* yes, const char* no) {
  return !value ? "unknown (未知)" : *value ? yes : no;
}

std::string optionalInt(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "null";
}

std::string addressJson(const std::optional<IpAddress>& address) {
  return address ? jsonString(address->text()) : "null";
}

// "router", "double_nat" and "cgnat"; all three null when the router part did not run.
void addRouterMembers(JsonObject& object, const std::optional<RouterPart>& router) {
  if (!router) {
    object.add("router", "null").add("double_nat", "null").add("cgnat", "null");
    return;
  }
  const RouterFindings& f = router->findings;
  object
      .add("router", JsonObject()
                         .add("gateway", addressJson(f.gateway))
                         .add("upnp", JsonObject()
                                          .add("found", jsonBool(f.upnp.found))
                                          .add("external", addressJson(f.upnp.external))
                                          .add("connected", jsonBool(f.upnp.connected))
                                          .add("mapping_works", jsonBool(f.upnp.mappingWorks))
                                          .text())
                         .add("nat_pmp", JsonObject()
                                             .add("found", jsonBool(f.natPmp.found))
                                             .add("result", optionalInt(f.natPmp.result))
                                             .add("external", addressJson(f.natPmp.external))
                                             .text())
                         .add("pcp", JsonObject()
                                         .add("found", jsonBool(f.pcp.found))
                                         .add("result", optionalInt(f.pcp.result))
                                         .text())
                         .text())
      .add("double_nat", jsonBool(router->layers.doubleNat))
      .add("cgnat", jsonBool(router->layers.cgnat));
}

std::string upnpText(const UpnpFinding& u) {
  if (!u.found)
    return "未找到 (not found)";
  std::string text = "已找到 (found)";
  if (u.external)
    text += ", 外部地址 (external) " + u.external->text();
  else if (u.externalEmpty)
    text += ", 无外部地址 (no external address)";
  if (u.connected)
    text += *u.connected ? ", 已连接 (connected)" : ", 未连接 (" + u.connectionStatus + ")";
  if (u.mappingWorks) {
    text += *u.mappingWorks ? ", 端口映射测试成功 (mapping test: " + u.mappingDetail + ")"
                            : ", 端口映射测试失败 (mapping test: " + u.mappingDetail + ")";
  }
  return text;
}

std::string natPmpText(const NatPmpFinding& n) {
  if (!n.found)
    return "未找到 (not found)";
  if (n.external)
    return "已找到 (found), 外部地址 (external) " + n.external->text();
  return "已找到 (found), 结果码 (result) " + optionalInt(n.result) +
         (n.result == kNatPmpNetworkFailure ? " (network failure: 路由器没有公网地址)" : "");
}

std::string pcpText(const PcpFinding& p) {
  if (!p.found)
    return "未找到 (not found)";
  return p.result == 0 ? "已找到 (found)"
                       : "已找到 (found), 结果码 (result) " + optionalInt(p.result);
}

// One line: the first thing that limits what the user can do decides it.
std::string routerAdvice(const Report& report) {
  const RouterFindings& f = report.router->findings;
  const NatLayerVerdict& layers = report.router->layers;
  if (layers.cgnat.value_or(false)) {
    return "你在运营商级 NAT (CGNAT) 之后: 路由器上的任何设置都无济于事, 请向运营商申请公网 IPv4 "
           "地址, 或改用 IPv6 / 中继 (relay)。";
  }
  if (layers.doubleNat.value_or(false)) {
    return "存在双重 NAT (double NAT): 请把前一级路由器 (如光猫) 设为桥接模式 (bridge mode), "
           "或在两级路由器上都设置端口转发。";
  }
  // A UPnP IGD whose mapping test failed opens nothing, whatever it claims.
  const bool upnpOpens = f.upnp.found && f.upnp.mappingWorks != false;
  if (upnpOpens || (f.natPmp.found && f.natPmp.external) || (f.pcp.found && f.pcp.result == 0))
    return "路由器支持 UPnP IGD / NAT-PMP / PCP: 游戏和软件可以自行打开端口, 无需手动设置。";
  if (f.upnp.found) {
    return "路由器有 UPnP IGD, 但端口映射测试失败 (" + f.upnp.mappingDetail +
           "): 游戏和软件无法自行打开端口, 请检查路由器的 UPnP 设置, 或手动设置端口转发 (Port "
           "Forwarding)。";
  }
  if (report.nat == false)
    return "没有 NAT: 无需端口转发, 只需在防火墙中放行所需端口。";
  return "未发现 UPnP IGD / NAT-PMP / PCP: 如需让外部主机连入, 请在路由器中手动设置端口转发 (Port "
         "Forwarding), 或开启 UPnP。";
}

void addRouterLines(std::vector<std::string>& lines, const Report& report) {
  if (!report.router) {
    lines.push_back("路由器 (Router): 未检测 (not probed, 原因见下)");
    return;
  }
  const RouterFindings& f = report.router->findings;
  lines.push_back("路由器 (Router): 网关 (gateway) " +
                  (f.gateway ? f.gateway->text() : "未找到 (none: " + f.gatewayError + ")"));
  lines.push_back("  UPnP IGD: " + upnpText(f.upnp));
  lines.push_back("  NAT-PMP: " + natPmpText(f.natPmp));
  lines.push_back("  PCP: " + pcpText(f.pcp));
  lines.push_back(
      "  双重 NAT (double NAT): " + yesNo(report.router->layers.doubleNat, "是 (yes)", "否 (no)") +
      ", 运营商级 NAT (CGNAT): " + yesNo(report.router->layers.cgnat, "是 (yes)", "否 (no)"));
  lines.push_back("  路由器建议: " + routerAdvice(report));
}

RouterFacts routerFactsOf(const Report& report) {
  RouterFacts facts;
  if (report.router) {
    facts.upnpFound = report.router->findings.upnp.found;
    facts.upnpMappingWorks = report.router->findings.upnp.mappingWorks;
    facts.cgnat = report.router->layers.cgnat.value_or(false);
  }
  return facts;
}

std::string adviceOf(const Report& report) {
  return adviceFor(report.outcome, report.hairpinning, report.filtering.behaviour,
                   routerFactsOf(report));
}

// The verdict line, and what it rests on when part of it could not be measured.
std::string verdictText(const Report& report) {
  if (report.outcome == RunOutcome::NoServerReachable && !report.servers.empty())
    return "检测结果: 无法得出结论 (主服务器有回应, 但未回应映射测试, 原因见下) (no verdict)";
  switch (verdictBound(report.outcome, report.mapping.behaviour, report.filtering.behaviour)) {
    case VerdictBound::Measured:
      break;
    case VerdictBound::AtLeast:
      if (report.outcome == RunOutcome::OpenInternet)
        return "检测结果: Open Internet (无 NAT / 纯公网 IP; 过滤行为未能测定, 可能有状态防火墙, "
               "原因见下)";
      return "检测结果: 至少 Port-Restricted Cone NAT (端口受限锥型或更开放 / NAT 3 或更好; "
             "过滤行为未能测定, 原因见下)";
    case VerdictBound::AtLeastUnlessSymmetric:
      return "检测结果: 至少 Port-Restricted Cone NAT (端口受限锥型或更开放 / NAT 3 或更好; "
             "过滤行为未能测定; 映射行为也未能测定, 不能排除 Symmetric NAT / NAT 4, 原因见下)";
  }
  return verdictLine(report.outcome);
}

std::string gradeText(const Report& report, const char* grade) {
  switch (verdictBound(report.outcome, report.mapping.behaviour, report.filtering.behaviour)) {
    case VerdictBound::Measured:
      break;
    case VerdictBound::AtLeast:
      return std::string("至少 ") + grade + " (at least)";
    case VerdictBound::AtLeastUnlessSymmetric:
      return std::string("至少 ") + grade + " (at least), 也可能是 strict";
  }
  return grade;
}

std::string portsText(const std::vector<std::uint16_t>& ports) {
  std::string out;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    out += (i > 0 ? ", " : "") + std::to_string(ports[i]);
    if (i > 0) {
      const int delta = static_cast<int>(ports[i]) - static_cast<int>(ports[i - 1]);
      out += std::string(" (") + (delta >= 0 ? "+" : "") + std::to_string(delta) + ")";
    }
  }
  return out.empty() ? "无 (none)" : out;
}

}  // namespace

namespace {

bool isCone(RunOutcome outcome) {
  return outcome == RunOutcome::FullCone || outcome == RunOutcome::RestrictedCone ||
         outcome == RunOutcome::PortRestrictedCone;
}

// Why a cone verdict's filtering is a bound rather than a measurement, if it is. Full Cone was
// seen: an answer came from somewhere the run had not sent to.
std::optional<Message> filteringNotMeasured(const RunRecord& record) {
  if (!isCone(record.outcome) || record.outcome == RunOutcome::FullCone)
    return std::nullopt;
  if (record.changeIgnored)
    return Message(MessageId::ClassicIgnoresChangeRequest, {*record.changeIgnored});
  return record.filteringUntested;
}

std::optional<std::string> wordedOrNothing(const std::optional<Message>& message,
                                           Language language) {
  if (!message)
    return std::nullopt;
  return say(*message, language);
}

}  // namespace

std::optional<Message> classicWarning(const RunRecord& record) {
  if (!isCone(record.outcome) || record.outcome == RunOutcome::FullCone)
    return std::nullopt;
  if (record.changeIgnored)
    return Message(MessageId::ClassicWarningChangeIgnored, {*record.changeIgnored});
  if (record.filteringUntested)
    return Message(MessageId::ClassicWarningFilteringUntested, {*record.filteringUntested});
  return std::nullopt;
}

std::string classicJson(const RunRecord& record, Language language) {
  const auto untested = wordedOrNothing(filteringNotMeasured(record), language);
  return JsonObject()
      .add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("classic"))
      .add("verdict", jsonString(verdictName(record.outcome)))
      .add("local", endpointJson(record.local))
      .add("mapped", endpointJson(record.mapped))
      .add("servers", serversJson(record.servers))
      .add("nat_type", nullableName(natNumberName(record.outcome)))
      .add("change_ignored", jsonStringOrNull(wordedOrNothing(record.changeIgnored, language)))
      .add("filtering_tested", isCone(record.outcome) ? (untested ? "false" : "true") : "null")
      .add("filtering_reason", jsonStringOrNull(untested))
      .text();
}

std::string reportJson(const Report& report) {
  std::vector<std::string> ports;
  for (std::uint16_t p : report.portSequence)
    ports.push_back(std::to_string(p));
  JsonObject object;
  object.add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("report"))
      .add("verdict", jsonString(verdictName(report.outcome)))
      .add("local", endpointJson(report.local))
      .add("mapped", endpointJson(report.mapped))
      .add("servers", serversJson(report.servers))
      .add("nat", jsonBool(report.nat))
      .add("mapping", jsonString(behaviourName(report.mapping.behaviour)))
      .add("filtering", jsonString(behaviourName(report.filtering.behaviour)))
      .add("hairpinning", jsonBool(report.hairpinning))
      .add("port_preservation", jsonBool(report.portPreservation))
      .add("port_sequence", jsonArray(ports))
      .add("port_predictable", jsonBool(report.portPredictable))
      .add("port_samples", std::to_string(report.portSamples));
  addRouterMembers(object, report.router);
  return object.add("nat_type", nullableName(natNumberName(report.outcome)))
      .add("console_grade_approx",
           nullableName(consoleGradeName(report.outcome, report.filtering.behaviour)))
      .add("advice", jsonString(adviceOf(report)))
      .add("reasons", stringsJson(report.reasons))
      .add("duration_ms", std::to_string(report.duration.count()))
      .text();
}

std::string checkServersJson(const ServerChecks& checks) {
  std::vector<std::string> servers;
  for (const ServerCheck& c : checks.servers) {
    servers.push_back(
        JsonObject()
            .add("name", jsonString(c.name))
            .add("endpoint", endpointJson(c.endpoint))
            .add("reachable", c.reachable ? "true" : "false")
            .add("rtt_ms", c.roundTrip ? std::to_string(c.roundTrip->count()) : "null")
            .add("alternate", endpointJson(c.alternate))
            .add("change_ip", jsonBool(c.changeIp))
            .add("change_port", jsonBool(c.changePort))
            .add("notes", stringsJson(c.notes))
            .text());
  }
  JsonObject object;
  object.add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("check-servers"))
      .add("servers", jsonArray(servers));
  if (checks.failed)
    object.add("error", jsonString(checks.problem));
  return object.text();
}

std::vector<std::string> reportText(const Report& report) {
  std::vector<std::string> lines;
  if (!report.servers.empty()) {
    const ServerInUse& primary = report.servers.front();
    lines.push_back("✓ 主服务器 (primary): " + primary.name +
                    (primary.alternate ? ", 备用地址 (other address): " + primary.alternate->text()
                                       : std::string(", 未提供备用地址 (no other address)")));
    if (report.servers.size() > 1)
      lines.push_back("✓ 第二服务器 (second server): " + report.servers[1].name);
  }
  if (report.local)
    lines.push_back("本地地址 (local): " + report.local->text());
  if (report.mapped)
    lines.push_back("映射公网地址 (mapped): " + report.mapped->text());
  if (report.mapped) {
    lines.push_back("NAT: " + yesNo(report.nat, "有 NAT (address translated)",
                                    "无 NAT (no NAT: 映射地址即本机地址)"));
    lines.push_back(mappingLine(report.mapping.behaviour));
    lines.push_back(filteringLine(report.filtering.behaviour));
    lines.push_back("回环 (Hairpinning): " + yesNo(report.hairpinning,
                                                   "支持 (内网设备可经公网地址互联)",
                                                   "不支持 (内网设备不能经公网地址互联)"));
    lines.push_back("端口保持 (Port preservation): " + yesNo(report.portPreservation,
                                                             "是 (公网端口 = 本地端口)",
                                                             "否 (公网端口与本地端口不同)"));
    lines.push_back(
        "端口序列 (Port sequence): " + portsText(report.portSequence) + ", 下一个端口" +
        yesNo(report.portPredictable, "可预测 (predictable)", "不可预测 (not predictable)") +
        " (依据 " + std::to_string(report.portSamples) + " 个新映射 / new mappings)");
  }
  addRouterLines(lines, report);
  lines.push_back(std::string("\r\n") + kRule);
  lines.push_back(verdictText(report));
  if (const char* grade = consoleGradeName(report.outcome, report.filtering.behaviour)) {
    lines.push_back(std::string("游戏主机 NAT 等级 (console grade, approximate / 近似): ") +
                    gradeText(report, grade));
  }
  lines.push_back("建议: " + adviceOf(report));
  lines.push_back(kRule);
  for (const std::string& reason : report.reasons)
    lines.push_back("未知原因 (reason): " + reason);
  lines.push_back("用时 (duration): " + std::to_string(report.duration.count()) + " ms");
  return lines;
}

std::vector<std::string> checkServersText(const ServerChecks& checks) {
  std::vector<std::string> lines;
  if (checks.failed)
    lines.push_back("❌ " + checks.problem);
  const auto change = [](const std::optional<bool>& v) {
    return !v   ? "无回应 (null: 无法判断, 可能被过滤型 NAT 丢弃)"
           : *v ? "正确 (true: 来自备用地址)"
                : "不可用 (false: 原因见下 / see the note below)";
  };
  for (const ServerCheck& c : checks.servers) {
    if (!c.reachable) {
      lines.push_back("✗ " + c.name + ": 不可达 (unreachable)");
    } else {
      lines.push_back("✓ " + c.name + ": 可达 (reachable), 往返 (rtt) " +
                      std::to_string(c.roundTrip ? c.roundTrip->count() : 0) +
                      " ms, 备用地址 (alternate) " +
                      (c.alternate ? c.alternate->text() : std::string("无 (none)")));
      if (c.alternate) {
        lines.push_back(std::string("    change-IP: ") + change(c.changeIp));
        lines.push_back(std::string("    change-port: ") + change(c.changePort));
      }
    }
    for (const std::string& note : c.notes)
      lines.push_back("    " + note);
  }
  return lines;
}

}  // namespace zelvo
