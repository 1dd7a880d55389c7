// router_probe: the router part on its own, for the router lab. Runs probeRouter next to one plain
// STUN binding (whose server is also the hop probe's target) and prints one JSON object: the
// report's "router", "double_nat" and "cgnat" members, then what the lab wants to see beside them.
//
// Usage: router_probe [--stun HOST:PORT] [--mapped ADDRESS] [--window MS] [--try-mapping]
//                     [--gateway ADDRESS]
// Exit status: 0 printed, 64 bad arguments.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "detect/base/host_port.h"
#include "detect/classic/stun_exchange.h"
#include "detect/net/udp_socket.h"
#include "detect/router/http_message.h"
#include "detect/router/router_json.h"
#include "detect/router/router_probe.h"

namespace {

using namespace zelvo;

int usage(const std::string& problem) {
  std::fprintf(stderr,
               "router_probe: %s\nusage: router_probe [--stun HOST:PORT] [--mapped ADDRESS] "
               "[--window MS] [--try-mapping] [--gateway ADDRESS]\n",
               problem.c_str());
  return 64;
}

std::string optionalText(const std::optional<std::string>& s) {
  return s ? jsonString(*s) : "null";
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Endpoint> stun;
  std::optional<IpAddress> mapped;
  RouterProbeOptions options;
  auto window = std::chrono::milliseconds(2500);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--stun" && hasValue) {
      auto server = resolveUdpEndpoint(argv[++i]);
      if (!server)
        return usage("--stun: " + server.error().message());
      stun = *server;
    } else if (arg == "--mapped" && hasValue) {
      mapped = parseIpv4Literal(argv[++i]);
      if (!mapped)
        return usage("--mapped takes an IPv4 address");
    } else if (arg == "--gateway" && hasValue) {
      options.gateway = parseIpv4Literal(argv[++i]);
      if (!options.gateway)
        return usage("--gateway takes an IPv4 address");
    } else if (arg == "--window" && hasValue) {
      window = std::chrono::milliseconds(std::atoi(argv[++i]));
    } else if (arg == "--try-mapping") {
      options.upnpOptions.tryMapping = true;
    } else {
      return usage("unknown argument " + arg);
    }
  }

  const auto started = Clock::now();
  const Deadline deadline = started + window;
  options.hopProbeTarget = stun;
  std::string stunError;
  std::thread binding;
  if (stun && !mapped) {
    binding = std::thread([&] {
      auto socket = UdpSocket::bind({IpAddress::v4({0, 0, 0, 0}), 0});
      if (!socket) {
        stunError = socket.error().message();
        return;
      }
      auto reply = sendStunRequest(*socket, *stun, false, false);
      if (reply)
        mapped = reply->mapped.address.unmapped();
      else
        stunError = reply.error().message();
    });
  }
  const RouterFindings findings = probeRouter(options, deadline);
  if (binding.joinable())
    binding.join();
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();

  const NatLayerVerdict verdict = assessNatLayers(observationsFrom(findings, mapped));
  std::string hop = "null";
  if (findings.hop) {
    hop = std::string("{\"kind\": ") +
          (findings.hop->kind == HopReport::Kind::TimeExceeded ? "\"time-exceeded\""
                                                               : "\"reached\"") +
          ", \"from\": " + jsonString(findings.hop->from.text()) + "}";
  }
  std::string mapping = "null";
  if (findings.upnp.mappingWorks) {
    mapping = std::string("{\"works\": ") + (*findings.upnp.mappingWorks ? "true" : "false") +
              ", \"detail\": " + jsonString(findings.upnp.mappingDetail) + "}";
  }
  const std::string json =
      "{" + routerJsonMembers(findings, verdict) +
      ", \"stun_mapped\": " + optionalText(mapped ? std::optional(mapped->text()) : std::nullopt) +
      ", \"hop\": " + hop + ", \"reason\": " + jsonString(verdict.reason) + ", \"pcp_version\": " +
      (findings.pcp.version ? std::to_string(*findings.pcp.version) : std::string("null")) +
      ", \"upnp_status\": " + jsonString(findings.upnp.connectionStatus) +
      ", \"upnp_mapping\": " + mapping +
      ", \"details\": {\"gateway\": " + jsonString(findings.gatewayError) +
      ", \"upnp\": " + jsonString(findings.upnp.detail) +
      ", \"nat_pmp\": " + jsonString(findings.natPmp.detail) +
      ", \"pcp\": " + jsonString(findings.pcp.detail) +
      ", \"hop\": " + jsonString(findings.hopError) + ", \"stun\": " + jsonString(stunError) +
      "}, \"took_ms\": " + std::to_string(took) + "}";
  std::printf("%s\n", json.c_str());
  return 0;
}
