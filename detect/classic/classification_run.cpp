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
      options_.trace(line);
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
    return preferred;
  }

  // Why discovery found no server, from what it saw.
  NoServerReason whyNoServer() const {
    return explainNoServer(names_, routesOut(names_), options_.window);
  }

 private:
  UdpSocket& socket_;
  const RunOptions& options_;
  std::vector<NameResolution> names_;
};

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

  log("[Test 2] 检测是否为 Full Cone NAT (请求改变 IP+Port 回包)...");
  // Only a reply from the server's other address proves that strangers get through; a server
  // that ignores the change request answers from the address we already opened.
  auto test2 = run.probe("Test 2 (change IP and port)", primary.endpoint, true, true);
  if (test2 && test2->responder.address != primary.endpoint.address) {
    return finish(writeVerdict(log, RunOutcome::FullCone,
                               "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)",
                               "说明: 防火墙极度宽松，任何外部主机均可主动连接，P2P 体验最佳！"));
  }
  if (test2) {
    seen.changeIgnored = primary.name + " answered a change-IP request from " +
                         test2->responder.text() + ", its own address";
    run.trace(*seen.changeIgnored + ": it ignores CHANGE-REQUEST");
  }

  // A second view of our mapping from another address: the second server, or with only one,
  // the other address the primary named (RFC 3489's Test I to CHANGED-ADDRESS). That one is
  // asked at the primary's port: Test 2's unanswered reply came from the other address and port,
  // and a Linux NAT that kept a record of it would give our flow to that very endpoint another
  // port, making a cone look symmetric.
  std::optional<Endpoint> secondView;
  if (reachable.size() == 2) {
    secondView = reachable[1].endpoint;
  } else if (test1->alternate && !(test1->alternate->address == primary.endpoint.address)) {
    secondView = Endpoint{test1->alternate->address, primary.endpoint.port};
  }
  if (secondView) {
    auto second = run.probe("second view of the mapping", *secondView, false, false);
    if (second && !(second->mapped == mapped)) {
      return finish(
          writeVerdict(log, RunOutcome::Symmetric, "检测结果: Symmetric NAT (对称型 NAT / NAT 4)",
                       "说明: 防火墙极度严格，向不同目标发送时公网端口会变，P2P 联机最困难！"));
    }
  } else {
    run.trace("no second server and no other address named: a symmetric mapping cannot show");
  }

  log("[Test 3] 检测受限类型 (请求仅改变 Port 回包)...");
  auto test3 = run.probe("Test 3 (change port)", primary.endpoint, false, true);
  if (test3 && test3->responder.port != primary.endpoint.port) {
    return finish(writeVerdict(log, RunOutcome::RestrictedCone,
                               "检测结果: Restricted Cone NAT (地址受限锥型 / NAT 2)",
                               "说明: 只要你主动联系过对方 IP，对方任意端口皆可发包过来。"));
  }
  if (test3 && !seen.changeIgnored) {
    seen.changeIgnored = primary.name + " answered a change-port request from " +
                         test3->responder.text() + ", its own port";
    run.trace(*seen.changeIgnored + ": it ignores CHANGE-REQUEST");
  }
  return finish(writeVerdict(log, RunOutcome::PortRestrictedCone,
                             "检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)",
                             "说明: 校验 IP 和端口，仅允许你联系过的指定 IP+端口 回包。"));
}

}  // namespace zelvo
