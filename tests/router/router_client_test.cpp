#include <cstdio>
// The router part's clients against loopback fakes: honest routers, NAT-PMP-only ones, hidden
// WAN addresses, and devices that stay silent, trickle or flood. No datagram leaves loopback: the
// gateway, the port-control port and the SSDP destination all point at the fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "detect/net/datagram_proxy.h"
#include "detect/net/hop_probe.h"
#include "detect/net/udp_socket.h"
#include "detect/report/report_run.h"
#include "detect/router/port_control_client.h"
#include "detect/router/router_probe.h"
#include "detect/router/ssdp.h"
#include "detect/router/upnp_client.h"
#include "detect/text/wording.h"
#include "tests/fake_stun_server.h"
#include "tests/router/fake_router.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeUdpServer;
using test::HttpBehaviour;
using test::Payload;

const IpAddress kLoopback = IpAddress::v4({127, 0, 0, 1});
// Well past any deadline a test sets: a client still running then has hung or been stretched.
constexpr auto kHang = 1500ms;

// A NAT-PMP and PCP router, as miniupnpd answers on one port.
struct PortControlRouter {
  std::optional<Payload> natPmp = Payload{0, 128, 0, 0, 0, 0, 0, 9, 11, 1, 1, 2};
  std::optional<Payload> pcp = [] {
    Payload d(24, 0);
    d[0] = 2, d[1] = 0x80, d[7] = 0x78;
    return d;
  }();
  int answerFrom = 0;  // the first request answered

  FakeUdpServer::Script script() const {
    return [*this](const Payload& request, int index) -> std::optional<Payload> {
      if (index < answerFrom || request.empty())
        return std::nullopt;
      return request[0] == 0 ? natPmp : pcp;
    };
  }
};

TEST(NatPmpClient, Answers) {
  struct Case {
    const char* name;
    PortControlRouter router;
    bool found;
    std::optional<int> result;
    std::string external;
  } cases[] = {
      {"success", {}, true, 0, "11.1.1.2"},
      {"network failure (a reserved WAN address)",
       {Payload{0, 128, 0, 3, 0, 0, 0, 9}, std::nullopt, 0},
       true,
       3,
       ""},
      {"answers the third try only", {.answerFrom = 2}, true, 0, "11.1.1.2"},
      {"silent", {std::nullopt, std::nullopt, 0}, false, std::nullopt, ""},
      {"answers with garbage", {Payload{9, 9, 9}, std::nullopt, 0}, false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    FakeUdpServer server(c.router.script());
    const Deadline deadline = Clock::now() + 2s;
    const NatPmpFinding f = queryNatPmp(server.endpoint(), deadline);
    EXPECT_LT(Clock::now(), deadline + kHang) << c.name;
    EXPECT_EQ(f.found, c.found) << c.name << ": " << test::english(f.detail);
    EXPECT_EQ(f.result, c.result) << c.name;
    EXPECT_EQ(f.external ? f.external->text() : "", c.external) << c.name;
    // Three tries and no more, the first answer ends them.
    const std::size_t tries = server.requests().size();
    EXPECT_EQ(tries, c.found ? static_cast<std::size_t>(c.router.answerFrom + 1) : 3u) << c.name;
  }
}

std::unique_ptr<DatagramRelay> noRelay(const DatagramProxy&, Deadline) {
  return nullptr;
}

// Through a proxy the router part still asks the local gateway, on sockets of its own: through
// the relay its questions would reach the proxy's network, or (as here) no one.
TEST(NatPmpClient, AsksTheLocalRouterWhileDatagramsGoThroughAProxy) {
  FakeUdpServer server(PortControlRouter{}.script());
  ProxyUrl url;
  url.host = "127.0.0.1";
  url.port = 1080;
  routeDatagramsThrough(DatagramProxy{url, {IpAddress::v4({127, 0, 0, 1}), 1080}, 1s, noRelay});
  const bool relayedBindFails = !UdpSocket::bind({IpAddress::v4({127, 0, 0, 1}), 0});
  const NatPmpFinding f = queryNatPmp(server.endpoint(), Clock::now() + 2s);
  routeDatagramsThrough(std::nullopt);
  EXPECT_TRUE(relayedBindFails);
  EXPECT_TRUE(f.found) << test::english(f.detail);
  EXPECT_EQ(f.external ? f.external->text() : "", "11.1.1.2");
}

TEST(NatPmpClient, AnswersFromElsewhereAreNotTaken) {
  // Every request draws a valid answer, but from another port of the router's address: RFC 6886
  // says a client takes answers from the router's port 5351 only.
  auto router = UdpSocket::bind({kLoopback, 0});
  auto elsewhere = UdpSocket::bind({kLoopback, 0});
  ASSERT_TRUE(router && elsewhere);
  const Endpoint at{kLoopback, router->localEndpoint()->port};
  const Deadline deadline = Clock::now() + 1s;
  NatPmpFinding f;
  std::thread client([&] { f = queryNatPmp(at, deadline); });
  const Payload answer = {0, 128, 0, 0, 0, 0, 0, 9, 11, 1, 1, 2};
  std::array<std::uint8_t, 64> buffer{};
  router->setDeadline(deadline + 200ms);
  int answered = 0;
  while (auto got = router->receiveFrom(buffer)) {
    elsewhere->setDeadline(deadline + 200ms);
    (void)elsewhere->sendTo(got->from, answer);
    ++answered;
  }
  client.join();
  EXPECT_EQ(answered, 3);
  EXPECT_FALSE(f.found);
}

TEST(PcpClient, Answers) {
  Payload natPmpOnly = {0, 128, 0, 1, 0, 0, 0, 9};
  Payload mismatch(24, 0);
  mismatch[0] = 2, mismatch[1] = 0x80, mismatch[3] = 12;
  struct Case {
    const char* name;
    std::optional<Payload> answer;
    bool found;
    bool natPmpOnly;
    std::optional<int> version, result;
  } cases[] = {
      {"PCP router", PortControlRouter{}.pcp, true, false, 2, 0},
      {"PCP router, address mismatch", mismatch, true, false, 2, 12},
      {"NAT-PMP-only router", natPmpOnly, false, true, 0, 1},
      {"silent", std::nullopt, false, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    PortControlRouter router;
    router.pcp = c.answer;
    FakeUdpServer server(router.script());
    const Deadline deadline = Clock::now() + 2s;
    const PcpFinding f = queryPcp(server.endpoint(), deadline);
    EXPECT_LT(Clock::now(), deadline + kHang) << c.name;
    EXPECT_EQ(f.found, c.found) << c.name << ": " << test::english(f.detail);
    EXPECT_EQ(f.natPmpOnly, c.natPmpOnly) << c.name;
    EXPECT_EQ(f.version, c.version) << c.name;
    EXPECT_EQ(f.result, c.result) << c.name;
    // The request names this host's own address toward the router, IPv4-mapped.
    ASSERT_FALSE(server.requests().empty());
    const Payload request = server.requests().front();
    ASSERT_EQ(request.size(), 24u);
    EXPECT_EQ(Payload(request.begin() + 18, request.end()), (Payload{0xff, 0xff, 127, 0, 0, 1}))
        << c.name;
  }
}

const std::string kWanIp = "urn:schemas-upnp-org:service:WANIPConnection:1";

std::string description(const std::string& controlUrl) {
  return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
         "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList>"
         "<device><deviceList><device><serviceList><service><serviceType>" +
         kWanIp + "</serviceType><controlURL>" + controlUrl +
         "</controlURL></service></serviceList></device></deviceList></device></deviceList>"
         "</device></root>";
}

std::string soapAnswer(const std::string& action, const std::string& values) {
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
         "envelope/\"><s:Body><u:" +
         action + "Response xmlns:u=\"" + kWanIp + "\">" + values + "</u:" + action +
         "Response></s:Body></s:Envelope>";
}

// An IGD: the description at /rootDesc.xml, the WAN service at /ctl/IPConn.
struct Igd {
  std::string external = "11.1.1.2";
  std::string status = "Connected";
  std::optional<HttpBehaviour> descriptionOverride;

  FakeHttpServer::Script script() const {
    return [*this](const std::string& request) -> HttpBehaviour {
      if (request.rfind("GET /rootDesc.xml ", 0) == 0)
        return descriptionOverride.value_or(
            HttpBehaviour{test::httpOk(description("/ctl/IPConn"))});
      auto action = [&](const char* name) {
        return request.find(std::string("SOAPAction: \"") + kWanIp + "#" + name + "\"") !=
               std::string::npos;
      };
      if (action("GetStatusInfo")) {
        return {test::httpOk(soapAnswer(
            "GetStatusInfo", "<NewConnectionStatus>" + status +
                                 "</NewConnectionStatus><NewLastConnectionError>ERROR_NONE"
                                 "</NewLastConnectionError><NewUptime>5</NewUptime>"))};
      }
      if (action("GetExternalIPAddress")) {
        return {
            test::httpOk(soapAnswer("GetExternalIPAddress", "<NewExternalIPAddress>" + external +
                                                                "</NewExternalIPAddress>"))};
      }
      if (action("AddPortMapping"))
        return {test::httpOk(soapAnswer("AddPortMapping", ""))};
      if (action("DeletePortMapping"))
        return {test::httpOk(soapAnswer("DeletePortMapping", ""))};
      return {test::httpOk("", 404)};
    };
  }
};

// Answers every M-SEARCH for an IGD with `location`.
FakeUdpServer::Script ssdpAnswering(std::function<std::string()> location) {
  return [location](const Payload& request, int) -> std::optional<Payload> {
    const std::string text(request.begin(), request.end());
    if (text.rfind("M-SEARCH * HTTP/1.1\r\n", 0) != 0)
      return std::nullopt;
    const std::size_t st = text.find("\r\nST: ") + 6;
    const std::string target = text.substr(st, text.find("\r\n", st) - st);
    const std::string answer = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: " + target +
                               "\r\nUSN: uuid:1::" + target +
                               "\r\nSERVER: fake UPnP/1.1\r\nLOCATION: " + location() + "\r\n\r\n";
    return Payload(answer.begin(), answer.end());
  };
}

UpnpOptions loopbackUpnp(const FakeUdpServer& ssdp) {
  UpnpOptions o;
  o.ssdpDestination = ssdp.endpoint();
  o.searchWindow = 300ms;
  return o;
}

// The router part aimed at the loopback fakes: NAT-PMP and PCP at `portControl`, SSDP at `ssdp`.
RouterProbeOptions loopbackRouter(const FakeUdpServer& portControl, const FakeUdpServer& ssdp) {
  RouterProbeOptions options;
  options.gateway = kLoopback;
  options.portControlPort = portControl.endpoint().port;
  options.upnpOptions = loopbackUpnp(ssdp);
  return options;
}

TEST(UpnpClient, AnHonestIgd) {
  FakeHttpServer http(Igd{}.script());
  FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
  UpnpOptions options = loopbackUpnp(ssdp);
  options.tryMapping = true;
  const UpnpFinding f = queryUpnp(options, kLoopback, Clock::now() + 3s);
  EXPECT_TRUE(f.found) << test::english(f.detail);
  ASSERT_TRUE(f.external);
  EXPECT_EQ(f.external->text(), "11.1.1.2");
  EXPECT_EQ(f.connected, true);
  EXPECT_EQ(f.serviceType, kWanIp);
  EXPECT_EQ(f.mappingWorks, true) << test::english(f.mappingDetail);

  // The search asked for both IGD versions; the mapping was added for 60 s for this host, then
  // deleted again.
  std::string searches;
  for (const auto& d : ssdp.requests())
    searches += std::string(d.begin(), d.end());
  EXPECT_NE(searches.find("InternetGatewayDevice:1"), std::string::npos);
  EXPECT_NE(searches.find("InternetGatewayDevice:2"), std::string::npos);
  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_NE(requests[3].find("<NewLeaseDuration>60</NewLeaseDuration>"), std::string::npos);
  EXPECT_NE(requests[3].find("<NewInternalClient>127.0.0.1</NewInternalClient>"),
            std::string::npos);
  EXPECT_NE(requests[4].find("#DeletePortMapping\""), std::string::npos);
  const std::size_t port = requests[3].find("<NewExternalPort>");
  EXPECT_NE(requests[4].find(requests[3].substr(port, 30)), std::string::npos)
      << "the same port is deleted";
}

std::string soapFault(int code, const std::string& description) {
  return test::httpOk(
      "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
      "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
          std::to_string(code) + "</errorCode><errorDescription>" + description +
          "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>",
      500);
}

bool isAction(const std::string& request, const char* name) {
  return request.find(std::string("#") + name + "\"") != std::string::npos;
}

std::vector<std::string> actionsOf(const std::vector<std::string>& requests) {
  std::vector<std::string> out;
  for (const std::string& r : requests) {
    const std::size_t hash = r.find("#"), quote = r.find('"', hash);
    out.push_back(hash == std::string::npos ? "GET" : r.substr(hash + 1, quote - hash - 1));
  }
  return out;
}

// A router that keeps only permanent mappings answers a lease with error 725: the mapping is
// tried again with lease 0, and deleted after.
TEST(UpnpClient, TryMappingRetriesWithAPermanentLeaseOn725) {
  const auto base = Igd{}.script();
  FakeHttpServer http([&](const std::string& request) -> HttpBehaviour {
    if (isAction(request, "AddPortMapping") &&
        request.find("<NewLeaseDuration>0</NewLeaseDuration>") == std::string::npos)
      return {soapFault(725, "OnlyPermanentLeasesSupported")};
    return base(request);
  });
  FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
  UpnpOptions options = loopbackUpnp(ssdp);
  options.tryMapping = true;
  const UpnpFinding f = queryUpnp(options, kLoopback, Clock::now() + 3s);
  EXPECT_EQ(f.mappingWorks, true) << test::english(f.mappingDetail);
  EXPECT_NE(test::english(f.mappingDetail).find("permanent"), std::string::npos)
      << test::english(f.mappingDetail);
  const auto requests = http.requests();
  EXPECT_EQ(actionsOf(requests),
            (std::vector<std::string>{"GET", "GetStatusInfo", "GetExternalIPAddress",
                                      "AddPortMapping", "AddPortMapping", "DeletePortMapping"}));
}

// A router slow to answer AddPortMapping may still add the mapping: DeletePortMapping has time
// of its own before the deadline, and goes out whatever became of the add.
TEST(UpnpClient, TryMappingKeepsTimeToDeleteWhenTheAddIsSlow) {
  const auto base = Igd{}.script();
  FakeHttpServer http([&](const std::string& request) -> HttpBehaviour {
    if (isAction(request, "AddPortMapping")) {
      HttpBehaviour silent;
      silent.silent = true;
      return silent;
    }
    return base(request);
  });
  FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
  UpnpOptions options = loopbackUpnp(ssdp);
  options.tryMapping = true;
  const Deadline deadline = Clock::now() + 2500ms;
  const UpnpFinding f = queryUpnp(options, kLoopback, deadline);
  EXPECT_LT(Clock::now(), deadline + kHang);
  EXPECT_EQ(f.mappingWorks, false) << test::english(f.mappingDetail);
  const auto actions = actionsOf(http.requests());
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.back(), "DeletePortMapping") << test::english(f.mappingDetail);
}

// The search stops at the groups' end, but a router whose web server is slow once its SSDP
// answer is in still gets its description read and its address asked, up to the deadline.
TEST(UpnpClient, ADeviceThatAnsweredTheSearchFinishesPastItsEnd) {
  const auto base = Igd{}.script();
  FakeHttpServer http([&](const std::string& request) {
    if (request.starts_with("GET"))
      std::this_thread::sleep_for(400ms);
    return base(request);
  });
  FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
  const Deadline searchEnds = Clock::now() + 200ms;
  const UpnpFinding f = queryUpnp(loopbackUpnp(ssdp), kLoopback, searchEnds, Clock::now() + 3s);
  EXPECT_TRUE(f.found) << test::english(f.detail);
  EXPECT_TRUE(f.external.has_value()) << test::english(f.detail);
}

// A DSL router lists an unused WANIPConnection beside the live WANPPPConnection: the connected
// one is asked for the address.
TEST(UpnpClient, TheConnectedWanServiceIsChosen) {
  const std::string ppp = "urn:schemas-upnp-org:service:WANPPPConnection:1";
  const std::string body =
      "<?xml version=\"1.0\"?><root><device><deviceList><device><deviceList><device>"
      "<serviceList><service><serviceType>" +
      kWanIp +
      "</serviceType><controlURL>/ctl/IPConn</controlURL></service><service><serviceType>" + ppp +
      "</serviceType><controlURL>/ctl/PPPConn</controlURL></service></serviceList></device>"
      "</deviceList></device></deviceList></device></root>";
  const auto answer = [](const std::string& type, const std::string& action,
                         const std::string& values) {
    return test::httpOk(
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
        "envelope/\"><s:Body><u:" +
        action + "Response xmlns:u=\"" + type + "\">" + values + "</u:" + action +
        "Response></s:Body></s:Envelope>");
  };
  FakeHttpServer http([&](const std::string& request) -> HttpBehaviour {
    if (request.rfind("GET /rootDesc.xml ", 0) == 0)
      return {test::httpOk(body)};
    const bool toPpp = request.rfind("POST /ctl/PPPConn ", 0) == 0;
    const std::string type = toPpp ? ppp : kWanIp;
    if (isAction(request, "GetStatusInfo")) {
      return {answer(type, "GetStatusInfo",
                     std::string("<NewConnectionStatus>") + (toPpp ? "Connected" : "Disconnected") +
                         "</NewConnectionStatus>")};
    }
    if (isAction(request, "GetExternalIPAddress")) {
      return {answer(type, "GetExternalIPAddress",
                     std::string("<NewExternalIPAddress>") + (toPpp ? "11.1.1.2" : "") +
                         "</NewExternalIPAddress>")};
    }
    return {test::httpOk("", 404)};
  });
  FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
  const UpnpFinding f = queryUpnp(loopbackUpnp(ssdp), kLoopback, Clock::now() + 3s);
  EXPECT_TRUE(f.found) << test::english(f.detail);
  EXPECT_EQ(f.serviceType, ppp);
  EXPECT_EQ(f.connected, true);
  EXPECT_EQ(f.external ? f.external->text() : "", "11.1.1.2");
}

TEST(UpnpClient, WhatTheIgdSays) {
  struct Case {
    const char* name;
    Igd igd;
    std::optional<std::string> external;
    bool externalEmpty;
    std::optional<bool> connected;
  } cases[] = {
      {"a hidden reserved WAN address", {"", "Connected", {}}, std::nullopt, true, true},
      {"disconnected", {"", "Disconnected", {}}, std::nullopt, true, false},
      {"garbage for an address", {"not-an-address", "Connected", {}}, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    FakeHttpServer http(c.igd.script());
    FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
    const UpnpFinding f = queryUpnp(loopbackUpnp(ssdp), kLoopback, Clock::now() + 3s);
    EXPECT_TRUE(f.found) << c.name << ": " << test::english(f.detail);
    EXPECT_EQ(f.external ? std::optional<std::string>(f.external->text()) : std::nullopt,
              c.external)
        << c.name;
    EXPECT_EQ(f.externalEmpty, c.externalEmpty) << c.name;
    EXPECT_EQ(f.connected, c.connected) << c.name;
  }
}

TEST(UpnpClient, HostileDevicesCannotStretchTheDeadline) {
  auto behaviour = [](std::string response, std::chrono::milliseconds trickle, bool endless,
                      bool silent) {
    HttpBehaviour b;
    b.response = std::move(response);
    b.trickle = trickle;
    b.endless = endless;
    b.silent = silent;
    return b;
  };
  struct Case {
    const char* name;
    HttpBehaviour description;
  };
  const Case cases[] = {
      {"accepts and stays silent", behaviour("", 0ms, false, true)},
      {"trickles one byte at a time",
       behaviour(test::httpOk(description("/ctl/IPConn")), 20ms, false, false)},
      {"an endless head", behaviour("HTTP/1.1 200 OK\r\nX: y\r\n", 0ms, true, false)},
      {"an endless body to the close",
       behaviour("HTTP/1.0 200 OK\r\n\r\n" + std::string(4096, 'x'), 0ms, true, false)},
      {"a description over the size cap",
       behaviour(test::httpOk(description("/ctl/IPConn") + std::string(70000, ' ')), 0ms, false,
                 false)},
      {"a Content-Length over the cap",
       behaviour("HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n<root>", 0ms, false, false)},
  };
  for (const Case& c : cases) {
    Igd igd;
    igd.descriptionOverride = c.description;
    FakeHttpServer http(igd.script());
    FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
    const Deadline deadline = Clock::now() + 1500ms;
    const UpnpFinding f = queryUpnp(loopbackUpnp(ssdp), kLoopback, deadline);
    EXPECT_LT(Clock::now(), deadline + kHang) << c.name;
    EXPECT_FALSE(f.found) << c.name;
    EXPECT_TRUE(f.detail.has_value()) << c.name;
  }
}

TEST(UpnpClient, ADescriptionOnAnotherHostIsNotFetched) {
  FakeHttpServer http(Igd{}.script());
  // 127.0.0.2 is loopback too, but not the address that answered the search.
  FakeUdpServer ssdp(ssdpAnswering([&] {
    return "http://127.0.0.2:" + std::to_string(http.endpoint().port) + "/rootDesc.xml";
  }));
  const UpnpFinding f = queryUpnp(loopbackUpnp(ssdp), kLoopback, Clock::now() + 2s);
  EXPECT_FALSE(f.found);
  EXPECT_TRUE(http.requests().empty());
  EXPECT_NE(test::english(f.detail).find("127.0.0.2"), std::string::npos)
      << test::english(f.detail);
}

TEST(UpnpClient, TheGatewaysDeviceIsPreferredOverOneThatAnsweredFirst) {
  Igd elsewhere;
  elsewhere.external = "11.9.9.9";
  const IpAddress other = IpAddress::v4({127, 0, 0, 2});
  FakeHttpServer otherHttp(elsewhere.script(), other);
  FakeHttpServer gatewayHttp(Igd{}.script());
  auto group = UdpSocket::bind({kLoopback, 0});
  auto otherSsdp = UdpSocket::bind({other, 0});
  ASSERT_TRUE(group && otherSsdp);
  UpnpOptions options;
  options.ssdpDestination = {kLoopback, group->localEndpoint()->port};
  options.searchWindow = 1000ms;
  UpnpFinding f;
  std::thread client([&] { f = queryUpnp(options, kLoopback, Clock::now() + 3s); });

  // The other device's answer arrives first, the gateway's a moment later.
  std::array<std::uint8_t, 2048> buffer{};
  group->setDeadline(Clock::now() + 2s);
  auto search = group->receiveFrom(buffer);
  ASSERT_TRUE(search) << search.error().message();
  auto answer = [](const std::string& location) {
    const std::string text =
        "HTTP/1.1 200 OK\r\nST: " + std::string(kIgdV1) + "\r\nLOCATION: " + location + "\r\n\r\n";
    return Payload(text.begin(), text.end());
  };
  otherSsdp->setDeadline(Clock::now() + 1s);
  (void)otherSsdp->sendTo(search->from, answer(otherHttp.url("/rootDesc.xml")));
  std::this_thread::sleep_for(50ms);
  (void)group->sendTo(search->from, answer(gatewayHttp.url("/rootDesc.xml")));
  client.join();

  EXPECT_TRUE(f.found) << test::english(f.detail);
  EXPECT_EQ(f.external ? f.external->text() : "", "11.1.1.2");
  EXPECT_TRUE(otherHttp.requests().empty());
}

TEST(UpnpClient, ATruncatedSearchAnswerIsDropped) {
  FakeHttpServer http(Igd{}.script());
  // Longer than the receive buffer, cut just after ".../rootDesc.xml": what is left looks like a
  // whole answer naming a description the device never announced.
  FakeUdpServer ssdp([&](const Payload& request, int) -> std::optional<Payload> {
    if (std::string(request.begin(), request.end()).rfind("M-SEARCH", 0) != 0)
      return std::nullopt;
    std::string answer = "HTTP/1.1 200 OK\r\nST: " + std::string(kIgdV1) + "\r\nX-PAD: ";
    const std::string location = "\r\nLOCATION: " + http.url("/rootDesc.xml");
    answer += std::string(2048 - answer.size() - location.size(), 'x') + location;
    answer += ".old\r\n\r\n";
    return Payload(answer.begin(), answer.end());
  });
  const UpnpFinding f = queryUpnp(loopbackUpnp(ssdp), kLoopback, Clock::now() + 2s);
  EXPECT_FALSE(f.found);
  EXPECT_TRUE(http.requests().empty());
  EXPECT_NE(test::english(f.detail).find("truncated"), std::string::npos)
      << test::english(f.detail);
}

TEST(UpnpClient, NoDeviceAnswers) {
  FakeUdpServer ssdp([](const Payload&, int) -> std::optional<Payload> { return {}; });
  const Deadline deadline = Clock::now() + 2s;
  // The whole search, as a router gets it (the other tests' short one may end before a slow
  // scheduler sends its last round).
  UpnpOptions options = loopbackUpnp(ssdp);
  options.searchWindow = 1s;
  const UpnpFinding f = queryUpnp(options, kLoopback, deadline);
  EXPECT_FALSE(f.found);
  EXPECT_EQ(test::english(f.detail), "no answer to the ssdp search");
  // Three rounds of the search, each for both IGD versions.
  EXPECT_EQ(ssdp.requests().size(), 6u);
}

TEST(ProbeRouter, EverythingAtOnceOnLoopback) {
  FakeUdpServer portControl(PortControlRouter{}.script());
  FakeHttpServer http(Igd{}.script());
  FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
  RouterProbeOptions options = loopbackRouter(portControl, ssdp);
  const RouterFindings f = probeRouter(options, Clock::now() + 2500ms);
  EXPECT_EQ(f.gateway, kLoopback);
  EXPECT_EQ(f.localTowardGateway, kLoopback) << "the path check needs it";
  EXPECT_TRUE(f.natPmp.found) << test::english(f.natPmp.detail);
  EXPECT_TRUE(f.pcp.found) << test::english(f.pcp.detail);
  EXPECT_TRUE(f.upnp.found) << test::english(f.upnp.detail);
  const NatLayerVerdict v = assessNatLayers(
      observationsFrom(f, StunSideSeen{IpAddress::v4({11, 1, 1, 2}), true, kLoopback}));
  EXPECT_EQ(v.doubleNat, false) << test::english(v.reason);
  EXPECT_EQ(v.cgnat, false) << test::english(v.reason);
}

TEST(ProbeRouter, SilenceEverywhereEndsAtTheDeadline) {
  const auto silent = [](const Payload&, int) -> std::optional<Payload> { return {}; };
  FakeUdpServer portControl(silent);
  FakeUdpServer ssdp(silent);
  RouterProbeOptions options = loopbackRouter(portControl, ssdp);
  options.upnpOptions.searchWindow = 5s;  // longer than the deadline, which must win
  const Deadline deadline = Clock::now() + 1s;
  const RouterFindings f = probeRouter(options, deadline);
  EXPECT_LT(Clock::now(), deadline + kHang);
  EXPECT_FALSE(f.natPmp.found);
  EXPECT_FALSE(f.pcp.found);
  EXPECT_FALSE(f.upnp.found);
  EXPECT_FALSE(f.pcp.result) << "no answer is not 'NAT-PMP only'";
}

// Silence ends each wait for a first answer at its own end, far ahead of the deadline that only
// an answering UPnP device may use.
TEST(ProbeRouter, SilenceEndsAtTheSilenceEndNotTheDeadline) {
  const auto silent = [](const Payload&, int) -> std::optional<Payload> { return {}; };
  FakeUdpServer portControl(silent);
  FakeUdpServer ssdp(silent);
  RouterProbeOptions options = loopbackRouter(portControl, ssdp);
  const Deadline silenceEnds = Clock::now() + 300ms;
  const RouterFindings f = probeRouter(options, silenceEnds, Clock::now() + 20s);
  EXPECT_LT(Clock::now(), silenceEnds + kHang);
  EXPECT_FALSE(f.natPmp.found);
  EXPECT_FALSE(f.pcp.found);
  EXPECT_FALSE(f.upnp.found);
}

// A stop raised once NAT-PMP and PCP have waited their whole time, while an answering UPnP
// device is still read, cut nothing: their silence was heard, so they are "not found", not
// "not waited for". A stop raised early cuts only the parts that were asked and still silent.
TEST(ProbeRouter, OnlyAWaitTheStopEndedIsNotWaitedFor) {
  const auto silent = [](const Payload&, int) -> std::optional<Payload> { return {}; };
  FakeUdpServer portControl(silent);
  const auto base = Igd{}.script();
  FakeHttpServer http([&](const std::string& request) {
    if (request.starts_with("GET"))
      std::this_thread::sleep_for(500ms);
    return base(request);
  });
  FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
  struct Case {
    const char* name;
    std::chrono::milliseconds raiseAfter;
    bool pcp;
    bool natPmpCut;
  } cases[] = {
      {"raised after the silence's end", 450ms, true, false},
      {"raised early, PCP not asked", 50ms, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StopSignal stop;
    RouterProbeOptions options = loopbackRouter(portControl, ssdp);
    options.pcp = c.pcp;
    options.stop = &stop;
    std::thread raiser([&] {
      std::this_thread::sleep_for(c.raiseAfter);
      stop.raise();
    });
    const RouterFindings f = probeRouter(options, Clock::now() + 300ms, Clock::now() + 3s);
    raiser.join();
    EXPECT_TRUE(f.upnp.found) << test::english(f.upnp.detail);
    EXPECT_FALSE(f.natPmp.found);
    EXPECT_EQ(f.notWaitedFor.natPmp, c.natPmpCut);
    EXPECT_FALSE(f.notWaitedFor.pcp) << "a part not asked, or that waited its time, was not cut";
    EXPECT_FALSE(f.notWaitedFor.upnp) << "the device answered";
    EXPECT_FALSE(f.notWaitedFor.hop) << "no hop probe was asked";
    EXPECT_EQ(f.stoppedEarly, c.natPmpCut);
  }
}

// The hop probe's copy after the first goes out where the hop could change the answer, but not
// once the stop was raised, even where the first copy's wait had run out before it (the groups
// waited their window): what the router could say no longer matters then.
TEST(ProbeRouter, NoSecondHopCopyOnceTheStopIsRaised) {
  const auto silent = [](const Payload&, int) -> std::optional<Payload> { return {}; };
  const IpAddress lan = IpAddress::v4({192, 168, 1, 2});
  const StunSideSeen stun{IpAddress::v4({11, 1, 1, 2}), true, lan};
  for (const bool raised : {false, true}) {
    SCOPED_TRACE(raised ? "raised" : "not raised");
    FakeUdpServer server(silent);
    StopSignal stop;
    if (raised)
      stop.raise();
    RouterProbeOptions options;
    options.hopProbeTarget = server.endpoint();
    options.stop = &stop;
    RouterFindings f;
    f.gateway = kLoopback;
    f.localTowardGateway = lan;
    f.hopError = Error("no icmp report", ErrorKind::TimedOut);
    ASSERT_TRUE(hopCouldChangeLayers(observationsFrom(f, stun)));
    const Deadline start = Clock::now();
    probeHopOnceMore(f, options, stun, start - 2s, start + 2s);
    if (raised) {
      EXPECT_LT(Clock::now() - start, kHang) << "no copy, no wait";
      EXPECT_FALSE(f.hop);
    }
#ifndef _WIN32
    // Linux's copy is a Binding Request the fake sees; Windows' is an ICMP echo it never does.
    EXPECT_EQ(server.requests().size(), raised ? 0u : 1u);
#endif
  }
}

// The report with its router part on, every router protocol answered by loopback fakes: the
// findings reach the report, and the decision compares the router's address with the STUN one.
TEST(ReportRouterPart, BesideTheStunGroupsAndWithoutAServer) {
  FakeUdpServer portControl(PortControlRouter{}.script());
  FakeHttpServer http(Igd{}.script());
  FakeUdpServer ssdp(ssdpAnswering([&] { return http.url("/rootDesc.xml"); }));
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> mappedBy;  // what the STUN server says our address is
    std::optional<bool> doubleNat;
    std::optional<bool> cgnat;
    bool anyServer;
    bool throughProxy = false;
  };
  const Case cases[] = {
      {"the router's address is the STUN one", {11, 1, 1, 2}, false, false, true},
      {"another public address further out", {11, 9, 9, 9}, true, std::nullopt, true},
      {"no STUN server: nothing to compare with", {}, std::nullopt, std::nullopt, false},
      // The server saw the proxy's exit, which is no layer of the local network.
      {"through a proxy", {11, 9, 9, 9}, std::nullopt, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<test::FakeStunServer> stun;
    if (c.anyServer) {
      stun.emplace(
          test::rfc3489(test::Behaviour().mapsTo(Endpoint{IpAddress::v4(c.mappedBy), 40001})));
    } else {
      stun.emplace(test::never());
    }
    ReportOptions options;
    options.servers = {stun->name()};
    options.window = 800ms;
    options.throughProxy = c.throughProxy;
    options.router = loopbackRouter(portControl, ssdp);
    std::vector<std::string> trace;
    options.trace = [&trace](const Message& line) {
      trace.push_back(say(line, Language::English));
    };
    const Report report = runReport(options);
    ASSERT_TRUE(report.router);
    EXPECT_TRUE(report.router->findings.upnp.found)
        << test::english(report.router->findings.upnp.detail);
    EXPECT_TRUE(report.router->findings.natPmp.found)
        << test::english(report.router->findings.natPmp.detail);
    EXPECT_TRUE(report.router->findings.pcp.found)
        << test::english(report.router->findings.pcp.detail);
    EXPECT_EQ(report.router->layers.doubleNat, c.doubleNat)
        << test::english(report.router->layers.reason);
    EXPECT_EQ(report.router->layers.cgnat, c.cgnat) << test::english(report.router->layers.reason);
    // Every unknown has its reason; nothing says the router part was off.
    const bool explained =
        std::any_of(report.reasons.begin(), report.reasons.end(),
                    [](const Message& r) { return r.id() == MessageId::ReasonNatLayers; });
    EXPECT_EQ(explained, !c.doubleNat || !c.cgnat);
    for (const Message& reason : report.reasons)
      EXPECT_NE(reason.id(), MessageId::ReasonRouterOff) << test::english(reason);
    // --verbose says what the hop probe got, as the JSON cannot.
    const bool hopTraced = std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
      return line.rfind("router: hop probe: ", 0) == 0;
    });
    EXPECT_EQ(hopTraced, c.anyServer);
  }
}

// A silent router is waited for only while what it could say still matters: behind no NAT or a
// full cone (one mapping for every destination, anyone let in) its waits end with the groups'
// answers and each part cut says it was not waited for; behind a filtering NAT it gets the
// groups' whole window. Where the groups themselves waited their window, nothing was cut.
TEST(ReportRouterPart, ASilentRouterIsNotWaitedForOnceTheNatProvesOpen) {
  const auto silent = [](const Payload&, int) -> std::optional<Payload> { return {}; };
  FakeUdpServer portControl(silent);
  FakeUdpServer ssdp(silent);
  struct Case {
    const char* name;
    test::Behaviour server;
    bool stoppedEarly;
  };
  const Endpoint publicSide{IpAddress::v4({11, 1, 1, 2}), 40001};
  const Case cases[] = {
      {"no NAT: every answer in at once", test::Behaviour(), true},
      // The hairpin probes toward the public address stay silent, so the groups wait their whole
      // window, and the router's waits have ended with them: its silence was heard.
      {"full cone without hairpinning", test::Behaviour().mapsTo(publicSide), false},
      {"the filtering untold: the router may still matter",
       test::Behaviour().mapsTo(publicSide).dropsChangeRequests(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeStunServer stun(test::rfc3489(c.server));
    ReportOptions options;
    options.servers = {stun.name()};
    options.window = 800ms;
    options.tcp = false;
    options.router = loopbackRouter(portControl, ssdp);
    const auto t0 = Clock::now();
    const Report report = runReport(options);
    ASSERT_TRUE(report.router);
    const auto& nw = report.router->findings.notWaitedFor;
    std::printf(
        "DBG %lld ms natpmp=%d pcp=%d upnp=%d hop=%d hopfound=%d err=%s\n",
        (long long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(),
        nw.natPmp, nw.pcp, nw.upnp, nw.hop, (int)report.router->findings.hop.has_value(),
        report.router->findings.hopError.message().c_str());
    EXPECT_EQ(report.router->findings.stoppedEarly, c.stoppedEarly);
    EXPECT_FALSE(report.router->findings.upnp.found);
    const bool said =
        std::any_of(report.reasons.begin(), report.reasons.end(),
                    [](const Message& r) { return r.id() == MessageId::ReasonRouterNotWaitedFor; });
    EXPECT_EQ(said, c.stoppedEarly);
  }
}

// The provider's NAT answers the run's own probes to closed ports with ICMP errors too, and Linux
// lets it send one host one a second after a small burst: a copy at least that far from the last
// finds the allowance refilled, and every copy leaves inside the window.
TEST(HopProbe, CopiesLeaveSpacedPastTheIcmpRateLimitWithinTheWindow) {
  const struct {
    std::chrono::milliseconds window;
    std::size_t copies;
  } cases[] = {{0ms, 0}, {1ms, 1}, {1100ms, 1}, {1101ms, 2}, {2500ms, 3}, {5000ms, 5}};
  const Deadline first = Clock::now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.count());
    const std::vector<Deadline> times = hopProbeSendTimes(first, first + c.window);
    ASSERT_EQ(times.size(), c.copies);
    if (times.empty())
      continue;
    EXPECT_EQ(times.front(), first);
    EXPECT_LT(times.back(), first + c.window);
    for (std::size_t i = 1; i < times.size(); ++i)
      EXPECT_GT(times[i] - times[i - 1], 1000ms);
  }
}

#ifndef _WIN32
// Windows' hop probe is an ICMP echo, which Wine sends only with privileges the suite lacks.
TEST(HopProbe, APortNobodyListensOnIsReachedNotExpired) {
  // The destination is one hop away: the kernel's port-unreachable comes through the error queue.
  int firstSent = 0;
  auto report = probeHop(test::closedPort(), 2, Clock::now() + 1s, [&] { ++firstSent; });
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_EQ(report->kind, HopReport::Kind::Reached);
  EXPECT_EQ(report->from, kLoopback);
  EXPECT_EQ(firstSent, 1);
}

// A server closer than the TTL answers the probe's Binding Request: that answer ends the probe as
// "reached"; a datagram from the server's port without the probe's transaction ID proves nothing.
TEST(HopProbe, AServerCloserThanTheTtlAnswersAndEndsIt) {
  struct Case {
    const char* name;
    bool echoesId;
    bool reached;
  } cases[] = {{"an answer with the probe's ID", true, true},
               {"a datagram without it", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUdpServer server([&](const Payload& request, int) -> std::optional<Payload> {
      Payload answer(20, 0x5a);
      if (c.echoesId && request.size() >= 20)
        std::copy(request.begin() + 8, request.begin() + 20, answer.begin() + 8);
      return answer;
    });
    auto report = probeHop(server.endpoint(), 2, Clock::now() + 300ms);
    EXPECT_EQ(static_cast<bool>(report), c.reached) << (report ? "" : report.error().message());
    if (report) {
      EXPECT_EQ(report->kind, HopReport::Kind::Reached);
      EXPECT_EQ(report->from, kLoopback);
    }
  }
}

// The report's groups wait for the first copy: a probe that cannot leave must release them too.
TEST(HopProbe, AProbeThatCannotLeaveStillSaysSo) {
  int firstSent = 0;
  auto report =
      probeHop(Endpoint{IpAddress::v6({}), 9}, 2, Clock::now() + 1s, [&] { ++firstSent; });
  EXPECT_FALSE(report);
  EXPECT_EQ(firstSent, 1);
}
#endif

}  // namespace
}  // namespace zelvo
