#include "detect/classic/classification_run.h"

#include <optional>

#include "detect/classic/stun_exchange.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

const std::vector<std::string> stunServers = {
    "stun.voipgate.com:3478", "stun.sip.us:3478",       "stun.mixvoip.com:3478",
    "stun.axialys.net:3478",  "stun.m-online.net:3478",
};

namespace {

struct ReachableServer {
  Endpoint endpoint;
  std::string name;  // as listed, for the log
};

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

std::vector<ReachableServer> discoverServers(UdpSocket& socket,
                                             const std::vector<std::string>& servers) {
  std::vector<ReachableServer> reachable;
  for (const std::string& name : servers) {
    auto endpoint = resolveUdpEndpoint(name);
    if (!endpoint)
      continue;
    if (!sendStunRequest(socket, *endpoint, false, false))
      continue;
    reachable.push_back({*endpoint, name});
    if (reachable.size() == 2)
      break;
  }
  return reachable;
}

}  // namespace

RunOutcome classificationRun(const LogSink& log, const RunOptions& options) {
  auto local = resolveUdpEndpoint(options.localAddress);
  if (!local) {
    log("❌ 解析本地 UDP 地址失败: " + local.error().message());
    return RunOutcome::LocalAddressFailed;
  }
  auto opened = UdpSocket::bind(*local);
  if (!opened) {
    log("❌ 监听本地 UDP 端口失败: " +
        opened.error().within("listen udp " + options.localAddress).message());
    return RunOutcome::SocketFailed;
  }
  UdpSocket socket = std::move(opened).value();

  log("正在连接公网 STUN 服务器...");
  const auto reachable = discoverServers(socket, options.servers);
  if (reachable.empty()) {
    log("❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。");
    return RunOutcome::NoServerReachable;
  }
  const ReachableServer& primary = reachable.front();
  log("✓ 已成功连接主服务器: " + primary.name);

  auto test1 = sendStunRequest(socket, primary.endpoint, false, false);
  if (!test1) {
    log("❌ UDP 端口被完全封锁 (UDP Blocked)");
    return RunOutcome::UdpBlocked;
  }
  const MappedEndpoint mapped = test1->mapped;
  log("[Test 1] 完成 -> 映射公网地址: " + mapped.address.text() + ":" +
      std::to_string(mapped.port));

  // The request leaves from this address; if the server saw the same one, nothing translated it.
  auto own = localAddressToward(primary.endpoint);
  if (own && own->text() == mapped.address.text()) {
    return writeVerdict(log, RunOutcome::OpenInternet,
                        "检测结果: Open Internet (无 NAT / 纯公网 IP)");
  }

  log("[Test 2] 检测是否为 Full Cone NAT (请求改变 IP+Port 回包)...");
  // Only a reply from the server's other address proves that strangers get through; a server
  // that ignores the change request answers from the address we already opened.
  auto test2 = sendStunRequest(socket, primary.endpoint, true, true);
  if (test2 && test2->responder.address != primary.endpoint.address) {
    return writeVerdict(log, RunOutcome::FullCone, "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)",
                        "说明: 防火墙极度宽松，任何外部主机均可主动连接，P2P 体验最佳！");
  }

  if (reachable.size() == 2) {
    auto second = sendStunRequest(socket, reachable[1].endpoint, false, false);
    if (second && !(second->mapped == mapped)) {
      return writeVerdict(log, RunOutcome::Symmetric,
                          "检测结果: Symmetric NAT (对称型 NAT / NAT 4)",
                          "说明: 防火墙极度严格，向不同目标发送时公网端口会变，P2P 联机最困难！");
    }
  }

  log("[Test 3] 检测受限类型 (请求仅改变 Port 回包)...");
  auto test3 = sendStunRequest(socket, primary.endpoint, false, true);
  if (test3 && test3->responder.port != primary.endpoint.port) {
    return writeVerdict(log, RunOutcome::RestrictedCone,
                        "检测结果: Restricted Cone NAT (地址受限锥型 / NAT 2)",
                        "说明: 只要你主动联系过对方 IP，对方任意端口皆可发包过来。");
  }
  return writeVerdict(log, RunOutcome::PortRestrictedCone,
                      "检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)",
                      "说明: 校验 IP 和端口，仅允许你联系过的指定 IP+端口 回包。");
}

}  // namespace zelvo
