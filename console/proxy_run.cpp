#include "console/proxy_run.h"

#include <cstdlib>

#include "console/json_writer.h"
#include "detect/net/datagram_proxy.h"
#include "detect/net/name_resolution.h"

namespace zelvo {

ProxyChoice chooseProxy(const Arguments& args, const EnvironmentLookup& environment) {
  ProxyChoice choice;
  if (args.proxy) {
    choice.url = args.proxy;
    choice.from = "--proxy";
    return choice;
  }
  if (args.proxyOff)
    return choice;
  for (const char* name : {"ALL_PROXY", "all_proxy"}) {
    const auto value = environment(name);
    if (!value || value->empty())
      continue;
    ProxyUrlReading url = parseProxyUrl(*value);
    if (!url.url) {
      choice.notice =
          Message(MessageId::ProxyEnvironmentIgnored,
                  {name, redactedProxyText(*value),
                   Message(url.problem == ProxyUrlProblem::NotSocks ? MessageId::ProxyUrlNotSocks
                                                                    : MessageId::ProxyUrlForm)});
      return choice;
    }
    // A proxy set for every program is not asked for: --pair says so and goes direct, where
    // --proxy with --pair is refused.
    if (args.mode == Arguments::Mode::Pair) {
      choice.notice =
          Message(MessageId::ProxyEnvironmentIgnored,
                  {name, redactedProxyText(*value), Message(MessageId::ProxyPairRunsDirect)});
      return choice;
    }
    choice.notice = Message(MessageId::ProxyFromEnvironment, {name, url.url->shown()});
    choice.url = std::move(url.url);
    choice.from = name;
    return choice;
  }
  return choice;
}

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value)
    return std::nullopt;
  return std::string(value);
}

ProxyStart startProxy(const ProxyUrl& url, std::chrono::nanoseconds window) {
  const Deadline deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(window);
  ProxyStart start;
  const auto found = resolveNames({url.hostPort()}, deadline);
  if (found.empty() || !found.front().endpoint) {
    const std::string why =
        found.empty() ? std::string("no answer") : found.front().endpoint.error().message();
    start.failure = Message(MessageId::ProxyUnresolved, {url.hostPort(), why});
    return start;
  }
  const Endpoint proxy = *found.front().endpoint;
  auto opening = Socks5Association::open(proxy, url, deadline);
  if (!opening.association) {
    start.failure = opening.failure;
    return start;
  }
  start.note = ProxyNote{url.shown(), url.hostPort(), opening.association->relay().text(),
                         url.proxyResolves};
  start.association = std::move(opening.association);
  routeDatagramsThrough(DatagramProxy{url, proxy, window, openSocks5Relay});
  return start;
}

std::string withProxyMember(const std::string& object, const std::optional<ProxyNote>& proxy) {
  std::string member = "null";
  if (proxy)
    member = JsonObject()
                 .add("url", jsonString(proxy->shown))
                 .add("relay", jsonString(proxy->relay))
                 .text();
  if (object.size() < 2 || object.back() != '}')
    return object;
  const bool empty = object == "{}";
  return object.substr(0, object.size() - 1) + (empty ? "" : ",") + "\"proxy\":" + member + "}";
}

}  // namespace zelvo
