#include "detect/classic/classification_run.h"

#include <chrono>
#include <optional>

#include "detect/net/udp_socket.h"

namespace zelvo {

const std::vector<std::string> stunServers = {
    "stun.voipgate.com:3478", "stun.sip.us:3478",       "stun.mixvoip.com:3478",
    "stun.axialys.net:3478",  "stun.m-online.net:3478",
};

namespace {

const char* const kRule = "====================================";

// The verdict stands between two rules, with an empty line above so it stands out in the log.
RunOutcome writeVerdict(const LogSink& log, RunOutcome outcome, const char* result,
                        const char* explanation = nullptr) {
  log(std::string("\r\n") + kRule);
  log(result);
  if (explanation != nullptr)
    log(explanation);
  log(kRule);
  return outcome;
}

// Only a server whose other address differs in both parts can answer a change-IP and a
// change-port request from somewhere we have not sent to.
bool canTestFiltering(const Endpoint& server, const std::optional<Endpoint>& alternate) {
  return alternate && !(alternate->address == server.address) && alternate->port != server.port;
}

class Run {
 public:
  Run(UdpSocket& socket, const RunOptions& options) : socket_(socket), options_(options) {}

  void trace(const std::string& line) const {
    if (options_.trace)
      options_.trace(Message(MessageId::Untranslated, {line}));
  }

  // One probe, with its outcome on the trace.
  Result<StunReply> probe(const std::string& what, const Endpoint& to, bool changeIP,
                          bool changePort) {
    const ExchangeOptions exchange{options_.window, &options_.trace};
    auto reply = sendStunRequest(socket_, to, changeIP, changePort, exchange);
    if (!reply) {
      trace(what + " to " + to.text() + ": no reply (" + reply.error().message() + ")");
    } else {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(reply->roundTrip);
      trace(what + " to " + to.text() + ": reply from " + reply->responder.text() + " after " +
            std::to_string(ms.count()) + " ms, mapped " + reply->mapped.text());
    }
    return reply;
  }

  // The list in order until two servers answer, preferring those that can test filtering: one
  // that names no usable other address is held back and used only if too few others answer.
  std::vector<ServerInUse> discoverServers() {
    std::vector<ServerInUse> preferred, heldBack;
    std::vector<Endpoint> tried;
    const auto window = std::chrono::duration_cast<Clock::duration>(options_.window);
    names_ = resolveNames(options_.servers, Clock::now() + window, options_.lookup);
    for (const auto& [name, endpoint, timedOut] : names_) {
      if (!endpoint) {
        trace(name + ": cannot resolve (" + endpoint.error().message() + ")");
        continue;
      }
      bool seen = false;
      for (const Endpoint& t : tried)
        seen = seen || t == *endpoint;
      if (seen) {
        trace(name + ": " + endpoint->text() + " was tried already; one server counts once");
        continue;
      }
      if (const ServerInUse* lead = leadingCandidate(preferred, heldBack);
          lead != nullptr && onOtherAddressOf(*lead, *endpoint)) {
        trace(name + ": " + endpoint->text() + " shares an address with the other address of " +
              lead->name + "; not contacted, so Test 2 can still show whether strangers get in");
        continue;
      }
      tried.push_back(*endpoint);
      auto reply = probe(name + ": discovery", *endpoint, false, false);
      if (!reply)
        continue;
      ServerInUse server{name, *endpoint, reply->alternate};
      if (!canTestFiltering(*endpoint, reply->alternate)) {
        trace(name + ": " +
              (reply->alternate ? "its other address " + reply->alternate->text() +
                                      " does not differ in both address and port"
                                : std::string("names no other address")) +
              ", so it cannot test filtering; held back");
        heldBack.push_back(std::move(server));
        continue;
      }
      preferred.push_back(std::move(server));
      if (preferred.size() == 2)
        break;
    }
    for (ServerInUse& server : heldBack) {
      if (preferred.size() == 2)
        break;
      preferred.push_back(std::move(server));
    }
    contacted_ = std::move(tried);
    return preferred;
  }

  // Why discovery found no server, from what it saw.
  NoServerReason whyNoServer() const {
    return explainNoServer(names_, routesOut(names_), options_.window);
  }

  // Whether discovery sent to `address` from this socket: a NAT that filters by address lets in
  // whatever comes from there afterwards, so an answer from it proves nothing about strangers.
  bool contactedInDiscovery(const IpAddress& address) const {
    for (const Endpoint& e : contacted_)
      if (e.address == address)
        return true;
    return false;
  }

 private:
  // The server that would be the primary if discovery ended now.
  static const ServerInUse* leadingCandidate(const std::vector<ServerInUse>& preferred,
                                             const std::vector<ServerInUse>& heldBack) {
    if (!preferred.empty())
      return &preferred.front();
    return heldBack.empty() ? nullptr : &heldBack.front();
  }

  // One operator's two names can put a second server on the primary's other address; asking it
  // before Test 2 would open an address-filtering NAT to the very answer Test 2 waits for.
  static bool onOtherAddressOf(const ServerInUse& lead, const Endpoint& candidate) {
    return lead.alternate && !(lead.alternate->address == lead.endpoint.address) &&
           candidate.address == lead.alternate->address;
  }

  UdpSocket& socket_;
  const RunOptions& options_;
  std::vector<NameResolution> names_;
  std::vector<Endpoint> contacted_;  // every server discovery sent to
};

// Why what the run says about filtering is not a measurement, if it is not: the primary can
// answer a change request only from somewhere the run has sent to, or from nowhere.
std::optional<std::string> whyFilteringUntested(const ServerInUse& primary,
                                                const std::optional<Endpoint>& alternate) {
  if (!alternate || *alternate == primary.endpoint)
    return primary.name + " names no other address to answer from";
  if (alternate->address == primary.endpoint.address)
    return primary.name + "'s other address " + alternate->text() +
           " has the same IP, so no answer can come from another address";
  if (alternate->port == primary.endpoint.port)
    return primary.name + "'s other address " + alternate->text() +
           " has the same port, so no answer can come from another port";
  return std::nullopt;
}

}  // namespace

RunOutcome classificationRun(const LogSink& log, const RunOptions& options, RunRecord* record) {
  RunRecord scratch;
  RunRecord& seen = record != nullptr ? *record : scratch;
  seen = RunRecord{};
  const auto finish = [&seen](RunOutcome outcome) { return seen.outcome = outcome; };

  auto local = resolveUdpEndpoint(options.localAddress);
  if (!local) {
    log("❌ 解析本地 UDP 地址失败: " + local.error().message());
    return finish(RunOutcome::LocalAddressFailed);
  }
  auto opened = UdpSocket::bind(*local);
  if (!opened) {
    log("❌ 监听本地 UDP 端口失败: " +
        opened.error().within("listen udp " + options.localAddress).message());
    return finish(RunOutcome::SocketFailed);
  }
  UdpSocket socket = std::move(opened).value();
  Run run(socket, options);

  log("正在连接公网 STUN 服务器...");
  const auto reachable = run.discoverServers();
  seen.servers = reachable;
  if (reachable.empty()) {
    log("❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。");
    seen.noServer = run.whyNoServer();
    run.trace(seen.noServer->text);
    return finish(RunOutcome::NoServerReachable);
  }
  const ServerInUse& primary = reachable.front();
  log("✓ 已成功连接主服务器: " + primary.name);

  auto test1 = run.probe("Test 1", primary.endpoint, false, false);
  if (!test1) {
    log("❌ UDP 端口被完全封锁 (UDP Blocked)");
    return finish(RunOutcome::UdpBlocked);
  }
  const MappedEndpoint mapped = test1->mapped;
  seen.mapped = mapped;
  log("[Test 1] 完成 -> 映射公网地址: " + mapped.address.text() + ":" +
      std::to_string(mapped.port));

  // The request leaves from this address; if the server saw the same one, nothing translated it.
  auto own = localAddressToward(primary.endpoint);
  if (own) {
    if (auto bound = socket.localEndpoint())
      seen.local = Endpoint{*own, bound->port};
  }
  if (own && own->text() == mapped.address.text()) {
    return finish(writeVerdict(log, RunOutcome::OpenInternet,
                               "检测结果: Open Internet (无 NAT / 纯公网 IP)"));
  }

  seen.filteringUntested = whyFilteringUntested(primary, test1->alternate);
  if (seen.filteringUntested)
    run.trace("filtering cannot be tested: " + *seen.filteringUntested);

  // A second view of our mapping from another address: the second server, or with only one,
  // the other address the primary named (RFC 3489's Test I to CHANGED-ADDRESS). That one is
  // asked at the primary's port: Test 2's unanswered reply came from the other address and port,
  // and a Linux NAT that kept a record of it would give our flow to that very endpoint another
  // port, making a cone look symmetric. A server with one IP and two ports offers only its other
  // port, where Tests 2 and 3 may answer from: that view is taken before them.
  std::optional<Endpoint> secondView;
  bool viewFirst = false;
  if (reachable.size() == 2) {
    secondView = reachable[1].endpoint;
  } else if (test1->alternate && !(test1->alternate->address == primary.endpoint.address)) {
    secondView = Endpoint{test1->alternate->address, primary.endpoint.port};
  } else if (test1->alternate && test1->alternate->port != primary.endpoint.port) {
    secondView = *test1->alternate;
    viewFirst = true;
    seen.filteringUntested = primary.name + "'s other address " + secondView->text() +
                             " differs only in port, and the mapping was checked there first";
  }
  std::optional<Result<StunReply>> second;
  if (viewFirst)
    second = run.probe("second view of the mapping (the primary's other port)", *secondView, false,
                       false);

  log("[Test 2] 检测是否为 Full Cone NAT (请求改变 IP+Port 回包)...");
  // Only a reply from the server's other address proves that strangers get through; a server
  // that ignores the change request answers from the address we already opened, and one that
  // discovery sent to is no stranger.
  auto test2 = run.probe("Test 2 (change IP and port)", primary.endpoint, true, true);
  const bool test2FromElsewhere = test2 && test2->responder.address != primary.endpoint.address;
  if (test2FromElsewhere && !run.contactedInDiscovery(test2->responder.address)) {
    return finish(writeVerdict(log, RunOutcome::FullCone,
                               "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)",
                               "说明: 防火墙极度宽松，任何外部主机均可主动连接，P2P 体验最佳！"));
  }
  if (test2FromElsewhere) {
    seen.filteringUntested = "Test 2 was answered from " + test2->responder.text() +
                             ", an address discovery had already sent to";
    run.trace(*seen.filteringUntested + ": it does not show that strangers get in");
  } else if (test2) {
    seen.changeIgnored = primary.name + " answered a change-IP request from " +
                         test2->responder.text() + ", its own address";
    run.trace(*seen.changeIgnored + ": it ignores CHANGE-REQUEST");
  }

  if (secondView && !viewFirst)
    second = run.probe("second view of the mapping", *secondView, false, false);
  if (secondView) {
    if (*second && !((*second)->mapped == mapped)) {
      return finish(
          writeVerdict(log, RunOutcome::Symmetric, "检测结果: Symmetric NAT (对称型 NAT / NAT 4)",
                       "说明: 防火墙极度严格，向不同目标发送时公网端口会变，P2P 联机最困难！"));
    }
  } else {
    run.trace("no second server and no other address named: a symmetric mapping cannot show");
  }

  log("[Test 3] 检测受限类型 (请求仅改变 Port 回包)...");
  auto test3 = run.probe("Test 3 (change port)", primary.endpoint, false, true);
  // After the view at the primary's other port, an answer from there is one the run asked for.
  const bool test3Opened = viewFirst && test3 && test3->responder == *secondView;
  if (test3 && test3->responder.port != primary.endpoint.port && !test3Opened) {
    return finish(writeVerdict(log, RunOutcome::RestrictedCone,
                               "检测结果: Restricted Cone NAT (地址受限锥型 / NAT 2)",
                               "说明: 只要你主动联系过对方 IP，对方任意端口皆可发包过来。"));
  }
  if (test3 && !test3Opened && !seen.changeIgnored) {
    seen.changeIgnored = primary.name + " answered a change-port request from " +
                         test3->responder.text() + ", its own port";
    run.trace(*seen.changeIgnored + ": it ignores CHANGE-REQUEST");
  }
  return finish(writeVerdict(log, RunOutcome::PortRestrictedCone,
                             "检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)",
                             "说明: 校验 IP 和端口，仅允许你联系过的指定 IP+端口 回包。"));
}

}  // namespace zelvo
