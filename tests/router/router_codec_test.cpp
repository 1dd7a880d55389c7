// The router part's pure pieces, from tables: what the network sends in, what comes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/net/default_gateway.h"
#include "detect/router/address_class.h"
#include "detect/router/http_message.h"
#include "detect/router/igd.h"
#include "detect/router/port_control_codec.h"
#include "detect/router/ssdp.h"
#include "detect/router/xml_scan.h"

namespace zelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return IpAddress::v4({a, b, c, d});
}

TEST(AddressClass, EveryRangeAndItsEdges) {
  struct Case {
    IpAddress address;
    AddressClass expected;
  } cases[] = {
      {v4(8, 8, 8, 8), AddressClass::Public},
      {v4(11, 1, 1, 2), AddressClass::Public},
      {v4(10, 0, 0, 1), AddressClass::Private},
      {v4(172, 15, 255, 255), AddressClass::Public},
      {v4(172, 16, 0, 0), AddressClass::Private},
      {v4(172, 31, 255, 255), AddressClass::Private},
      {v4(172, 32, 0, 0), AddressClass::Public},
      {v4(192, 168, 1, 1), AddressClass::Private},
      {v4(100, 63, 255, 255), AddressClass::Public},
      {v4(100, 64, 0, 0), AddressClass::SharedCgnat},
      {v4(100, 127, 255, 255), AddressClass::SharedCgnat},
      {v4(100, 128, 0, 0), AddressClass::Public},
      {v4(127, 0, 0, 1), AddressClass::Loopback},
      {v4(169, 254, 3, 4), AddressClass::LinkLocal},
      {v4(0, 0, 0, 0), AddressClass::Unspecified},
      {v4(192, 0, 2, 1), AddressClass::OtherReserved},
      {v4(198, 51, 100, 10), AddressClass::OtherReserved},
      {v4(203, 0, 113, 2), AddressClass::OtherReserved},
      {v4(198, 19, 0, 1), AddressClass::OtherReserved},
      {v4(198, 20, 0, 1), AddressClass::Public},
      {v4(239, 255, 255, 250), AddressClass::OtherReserved},
      {v4(255, 255, 255, 255), AddressClass::OtherReserved},
      {v4(100, 64, 0, 1).mapped(), AddressClass::SharedCgnat},
      {IpAddress::v6({0x20, 0x01, 0x0d, 0xb8}), AddressClass::OtherReserved},
      {IpAddress::v6({0x2a, 0x00, 0x14, 0x50}), AddressClass::Public},
      {IpAddress::v6({0xfd, 0x00}), AddressClass::Private},
      {IpAddress::v6({0xfe, 0x80}), AddressClass::LinkLocal},
      {IpAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), AddressClass::Loopback},
  };
  for (const Case& c : cases)
    EXPECT_EQ(classifyAddress(c.address), c.expected) << c.address.text();
}

TEST(DefaultGateway, RouteTableReading) {
  const std::string header =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* name;
    std::string table;
    std::string expected;  // empty: an error
  } cases[] = {
      {"one default route",
       header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "192.168.1.1"},
      {"the lowest metric wins",
       header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n" +
           "wlan0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "10.0.0.1"},
      {"a route that is down is not taken",
       header + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", ""},
      {"an on-link default has no gateway",
       header + "eth0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", ""},
      {"only subnet routes",
       header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},
      // A VPN's split routes are no default routes: the gateway named is the LAN's, which is why
      // the double NAT decision checks the path to the server.
      {"a VPN's 0/1 and 128/1 beside the LAN's default",
       header + "tun0\t00000000\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n" +
           "tun0\t00000080\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n" +
           "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "192.168.1.1"},
      {"garbage in the numbers", header + "eth0\t0000000Z\t0101A8C0\t0003\t0\t0\t1\t00000000\n",
       ""},
      {"short lines", header + "eth0\t00000000\t0101A8C0\n", ""},
      {"no lines at all", "", ""},
  };
  for (const Case& c : cases) {
    auto got = defaultGatewayFromRouteTable(c.table);
    if (c.expected.empty())
      EXPECT_FALSE(got.ok()) << c.name;
    else
      EXPECT_TRUE(got && got->text() == c.expected) << c.name;
  }
}

TEST(DefaultGateway, WindowsTakesTheLowestRoutePlusInterfaceMetric) {
  const std::vector<DefaultRouteCandidate> routes = {
      {v4(192, 168, 1, 1), 0, 50},  // Wi-Fi: the lower route metric, a high interface metric
      {v4(10, 0, 0, 1), 25, 5},     // Ethernet: what Windows sends by
      {v4(172, 16, 0, 1), 20, 10},  // as good as the Ethernet, but listed after it
      {v4(10, 9, 9, 1), 0xffffffff, 0xffffffff},
  };
  auto got = lowestEffectiveMetric(routes);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->text(), "10.0.0.1");
  EXPECT_FALSE(lowestEffectiveMetric({}).ok());
}

TEST(NatPmpCodec, RequestAndAnswers) {
  const auto request = natPmpExternalAddressRequest();
  EXPECT_EQ(Bytes(request.begin(), request.end()), (Bytes{0, 0}));
  struct Case {
    const char* name;
    Bytes datagram;
    bool ok;
    int result;
    std::string external;
  } cases[] = {
      {"success", {0, 128, 0, 0, 0, 0, 1, 0, 11, 1, 1, 2}, true, 0, "11.1.1.2"},
      {"network failure, short form", {0, 128, 0, 3, 0, 0, 0, 5}, true, 3, ""},
      {"network failure with an address field",
       {0, 128, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0},
       true,
       3,
       ""},
      {"success without the address", {0, 128, 0, 0, 0, 0, 0, 5}, false, 0, ""},
      {"too short", {0, 128, 0}, false, 0, ""},
      {"wrong version", {2, 128, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, false, 0, ""},
      {"answer to another opcode", {0, 129, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, false, 0, ""},
      {"our own request echoed", {0, 0}, false, 0, ""},
  };
  for (const Case& c : cases) {
    auto got = parseNatPmpExternalAddressResponse(c.datagram);
    ASSERT_EQ(got.ok(), c.ok) << c.name << ": " << got.error().message();
    if (!c.ok)
      continue;
    EXPECT_EQ(got->result, c.result) << c.name;
    EXPECT_EQ(got->external ? got->external->text() : "", c.external) << c.name;
  }
}

Bytes pcpAnswer(std::uint8_t version, std::uint8_t opcode, std::uint8_t result,
                std::size_t size = 24) {
  Bytes b(size, 0);
  b[0] = version;
  b[1] = opcode;
  b[3] = result;
  b[7] = 120;  // lifetime
  b[11] = 7;   // epoch
  return b;
}

TEST(PcpCodec, AnnounceCarriesTheClientAddressMapped) {
  const Bytes request = pcpAnnounceRequest(v4(192, 168, 1, 2));
  const Bytes expected = {2, 0, 0, 0, 0, 0, 0,    0,    0,   0,   0, 0,
                          0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 168, 1, 2};
  EXPECT_EQ(request, expected);
}

TEST(PcpCodec, Answers) {
  struct Case {
    const char* name;
    Bytes datagram;
    bool ok;
    int version;
    int result;
  } cases[] = {
      {"success", pcpAnswer(2, 0x80, 0), true, 2, 0},
      {"address mismatch", pcpAnswer(2, 0x80, 12), true, 2, 12},
      {"unsupported version from a PCP version 1 router", pcpAnswer(1, 0x81, 1), true, 1, 1},
      {"NAT-PMP only: unsupported version", {0, 128, 0, 1, 0, 0, 0, 9}, true, 0, 1},
      {"NAT-PMP answer too short", {0, 128, 0, 1}, false, 0, 0},
      // RFC 6886 drew this answer with OP 0; erratum 3618 sets the response bit, but routers
      // built from the first text still send it without.
      {"NAT-PMP only: unsupported version with OP 0", {0, 0, 0, 1, 0, 0, 0, 9}, true, 0, 1},
      {"NAT-PMP OP 0 with another result", {0, 0, 0, 0, 0, 0, 0, 9}, false, 0, 0},
      {"NAT-PMP answer to another opcode without the response bit",
       {0, 1, 0, 1, 0, 0, 0, 9},
       false,
       0,
       0},
      {"NAT-PMP result code beyond a byte", {0, 128, 1, 1, 0, 0, 0, 9}, false, 0, 0},
      {"a request, not an answer", pcpAnswer(2, 0x00, 0), false, 0, 0},
      {"answer to MAP", pcpAnswer(2, 0x81, 0), false, 0, 0},
      {"too short", pcpAnswer(2, 0x80, 0, 20), false, 0, 0},
      {"not a multiple of four", pcpAnswer(2, 0x80, 0, 25), false, 0, 0},
      {"too long", pcpAnswer(2, 0x80, 0, 1104), false, 0, 0},
      {"with options", pcpAnswer(2, 0x80, 0, 1100), true, 2, 0},
      {"three bytes", {2, 0x80, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    auto got = parsePcpResponse(c.datagram);
    ASSERT_EQ(got.ok(), c.ok) << c.name << ": " << got.error().message();
    if (!c.ok)
      continue;
    EXPECT_EQ(got->version, c.version) << c.name;
    EXPECT_EQ(got->result, c.result) << c.name;
  }
}

TEST(Ssdp, SearchRequestHasEveryField) {
  const std::string r = ssdpSearchRequest(kIgdV2, {v4(239, 255, 255, 250), 1900}, 1);
  EXPECT_EQ(r,
            "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
            "MX: 1\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:2\r\n\r\n");
}

TEST(Ssdp, Answers) {
  struct Case {
    const char* name;
    std::string datagram;
    std::string location;  // empty: an error
  } cases[] = {
      {"miniupnpd's answer",
       "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: "
       "urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nUSN: uuid:x::urn:schemas-upnp-org:"
       "device:InternetGatewayDevice:1\r\nEXT:\r\nSERVER: Debian/12 UPnP/1.1 MiniUPnPd/2.3.1\r\n"
       "LOCATION: http://192.168.1.1:5000/rootDesc.xml\r\n\r\n",
       "http://192.168.1.1:5000/rootDesc.xml"},
      {"lower-case field names, no final empty line",
       "HTTP/1.1 200 OK\r\nlocation:   http://10.0.0.1/igd.xml  \r\nst: x",
       "http://10.0.0.1/igd.xml"},
      {"no LOCATION", "HTTP/1.1 200 OK\r\nST: x\r\n\r\n", ""},
      {"empty LOCATION", "HTTP/1.1 200 OK\r\nLOCATION:\r\n\r\n", ""},
      {"a NOTIFY, not an answer", "NOTIFY * HTTP/1.1\r\nLOCATION: http://1.2.3.4/\r\n\r\n", ""},
      {"status 404", "HTTP/1.1 404 Not Found\r\nLOCATION: http://1.2.3.4/\r\n\r\n", ""},
      {"a line without a colon", "HTTP/1.1 200 OK\r\nLOCATION http://1.2.3.4/\r\n\r\n", ""},
      {"a LOCATION too long",
       "HTTP/1.1 200 OK\r\nLOCATION: http://1.2.3.4/" + std::string(600, 'a') + "\r\n\r\n", ""},
      {"too many fields",
       "HTTP/1.1 200 OK\r\n" +
           [] {
             std::string s;
             for (int i = 0; i < 70; ++i)
               s += "X: y\r\n";
             return s;
           }() +
           "LOCATION: http://1.2.3.4/\r\n\r\n",
       ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    auto got = parseSsdpResponse(c.datagram);
    if (c.location.empty())
      EXPECT_FALSE(got.ok()) << c.name;
    else
      EXPECT_TRUE(got && got->location == c.location) << c.name << ": " << got.error().message();
  }
}

TEST(HttpUrl, ParsingAndResolving) {
  struct Case {
    const char* base;
    const char* reference;  // nullptr: parse `base` alone
    std::string expected;   // "host:port path", empty: an error
  } cases[] = {
      {"http://192.168.1.1:5000/rootDesc.xml", nullptr, "192.168.1.1:5000 /rootDesc.xml"},
      {"HTTP://10.0.0.1", nullptr, "10.0.0.1:80 /"},
      {"http://10.0.0.1:0/", nullptr, ""},
      {"http://10.0.0.1:65536/", nullptr, ""},
      {"http://router.local/", nullptr, ""},
      {"http://user@10.0.0.1/", nullptr, ""},
      {"https://10.0.0.1/", nullptr, ""},
      {"http://10.0.0.1/a b", nullptr, ""},
      {"http://10.0.0.256/", nullptr, ""},
      {"http://10.0.0.1.5/", nullptr, ""},
      {"http://192.168.1.1:5000/desc/root.xml", "/ctl/IPConn", "192.168.1.1:5000 /ctl/IPConn"},
      {"http://192.168.1.1:5000/desc/root.xml", "ctl/IPConn", "192.168.1.1:5000 /desc/ctl/IPConn"},
      {"http://192.168.1.1:5000/desc/root.xml", "http://192.168.1.1:6000/x", "192.168.1.1:6000 /x"},
      {"http://192.168.1.1:5000/", "ftp://192.168.1.1/x", ""},
      {"http://192.168.1.1:5000/", "/x\r\nInjected: 1", ""},
  };
  for (const Case& c : cases) {
    auto base = parseHttpUrl(c.base);
    Result<HttpUrl> got = base;
    if (c.reference && base)
      got = resolveHttpUrl(*base, c.reference);
    const std::string text = got ? got->endpoint().text() + " " + got->path : "";
    EXPECT_EQ(text, c.expected) << c.base << " + " << (c.reference ? c.reference : "");
  }
}

TEST(HttpResponse, FramingAndLimits) {
  const HttpLimits limits{256, 64};
  struct Case {
    const char* name;
    std::string received;
    bool closed;
    enum { Complete, NeedMore, Fails } outcome;
    std::string body;
  } cases[] = {
      {"content-length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, Case::Complete,
       "hello"},
      {"content-length, extra bytes ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello",
       false, Case::Complete, "he"},
      {"content-length, body still coming", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel",
       false, Case::NeedMore, ""},
      {"content-length, closed early", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true,
       Case::Fails, ""},
      {"content-length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n", false,
       Case::Fails, ""},
      {"content-length absurd", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
       false, Case::Fails, ""},
      {"content-length negative", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false,
       Case::Fails, ""},
      {"chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2;x=y\r\nlo\r\n0\r\n\r\n",
       false, Case::Complete, "hello"},
      {"chunked with a trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n1\r\nh\r\n0\r\nT: 1\r\n\r\n", false,
       Case::Complete, "h"},
      {"chunked, still coming", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhe",
       false, Case::NeedMore, ""},
      {"chunked over the cap",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'a') +
           "\r\n1\r\n",
       false, Case::Fails, ""},
      {"chunk size overflow", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFF\r\n",
       false, Case::Fails, ""},
      {"chunk without its CRLF",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nhXX0\r\n\r\n", false, Case::Fails,
       ""},
      {"body to the close", "HTTP/1.0 200 OK\r\n\r\nabc", true, Case::Complete, "abc"},
      {"body to the close, still open", "HTTP/1.0 200 OK\r\n\r\nabc", false, Case::NeedMore, ""},
      {"body to the close over the cap", "HTTP/1.0 200 OK\r\n\r\n" + std::string(65, 'a'), false,
       Case::Fails, ""},
      {"head not complete", "HTTP/1.1 200 OK\r\nContent-Le", false, Case::NeedMore, ""},
      {"head over the cap", "HTTP/1.1 200 OK\r\nX: " + std::string(300, 'a'), false, Case::Fails,
       ""},
      {"closed inside the head", "HTTP/1.1 200 OK\r\n", true, Case::Fails, ""},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, Case::Fails, ""},
      {"status not a number", "HTTP/1.1 2x0 OK\r\n\r\n", true, Case::Fails, ""},
  };
  for (const Case& c : cases) {
    auto got = parseHttpResponse(c.received, c.closed, limits);
    switch (c.outcome) {
      case Case::Complete:
        ASSERT_TRUE(got && got->has_value()) << c.name << ": " << got.error().message();
        EXPECT_EQ((*got)->body, c.body) << c.name;
        break;
      case Case::NeedMore:
        EXPECT_TRUE(got && !got->has_value()) << c.name << ": " << got.error().message();
        break;
      case Case::Fails:
        EXPECT_FALSE(got.ok()) << c.name;
        break;
    }
  }
}

TEST(XmlScan, ElementsTextAndParents) {
  auto got = scanXml(
      "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE root><s:root a='1' b=\"x>y\"><s:a>x &amp; "
      "&#65;&#x42;&lt;</s:a><b/><c><![CDATA[<raw>]]></c></s:root>");
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_EQ(got->size(), 4u);
  EXPECT_EQ((*got)[0].name, "root");
  EXPECT_EQ((*got)[1].name, "a");
  EXPECT_EQ((*got)[1].text, "x & AB<");
  EXPECT_EQ((*got)[1].parent, 0);
  EXPECT_EQ((*got)[2].name, "b");
  EXPECT_EQ((*got)[3].text, "<raw>");
  EXPECT_EQ(findChild(*got, 0, "c"), 3);
  EXPECT_EQ(findChild(*got, 0, "d"), -1);
}

TEST(XmlScan, RefusesMalformedAndOversized) {
  const XmlLimits small{200, 5, 3, 10};
  struct Case {
    const char* name;
    std::string document;
  } cases[] = {
      {"empty", ""},
      {"only a comment", "<!-- x -->"},
      {"unclosed", "<a><b></b>"},
      {"mismatched", "<a><b></a></b>"},
      {"a second root", "<a/><b/>"},
      {"text outside", "x<a/>"},
      {"unterminated tag", "<a"},
      {"unterminated attribute", "<a x='1>"},
      {"unterminated comment", "<a><!-- </a>"},
      {"unterminated CDATA", "<a><![CDATA[x</a>"},
      {"unknown entity", "<a>&nbsp;</a>"},
      {"entity without its end", "<a>&amp</a>"},
      {"character reference zero", "<a>&#0;</a>"},
      {"surrogate reference", "<a>&#xD800;</a>"},
      {"reference beyond Unicode", "<a>&#x110000;</a>"},
      {"internal subset", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"},
      {"too deep", "<a><b><c><d></d></c></b></a>"},
      {"too many elements", "<a><b/><b/><b/><b/><b/></a>"},
      {"text too long", "<a>0123456789ab</a>"},
      {"input too long", "<a>" + std::string(200, ' ') + "</a>"},
      {"closing tag first", "</a>"},
      {"tag without a name", "<>x</>"},
      {"prefix without a local name", "<s:>x</s:>"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(scanXml(c.document, small).ok()) << c.name;
}

const char* const kMiniupnpdDescription = R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<serviceList><service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>
<controlURL>/ctl/L3F</controlURL></service></serviceList>
<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/ctl/IPConn</controlURL>
<eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList>
</device></deviceList></device></deviceList></device></root>)";

TEST(IgdDescription, FindsTheWanConnectionServices) {
  const HttpUrl at = *parseHttpUrl("http://192.168.1.1:5000/rootDesc.xml");
  auto wrap = [](const std::string& services, const std::string& urlBase = "") {
    return "<root>" + urlBase + "<device><serviceList>" + services +
           "</serviceList></device></root>";
  };
  auto service = [](const std::string& type, const std::string& control) {
    return "<service><serviceType>urn:schemas-upnp-org:service:" + type +
           "</serviceType><controlURL>" + control + "</controlURL></service>";
  };
  struct Case {
    const char* name;
    std::string description;
    std::string expected;  // "type url", empty: an error
  } cases[] = {
      {"miniupnpd", kMiniupnpdDescription,
       "urn:schemas-upnp-org:service:WANIPConnection:1 192.168.1.1:5000/ctl/IPConn"},
      {"IP connection 2 before 1",
       wrap(service("WANIPConnection:1", "/one") + service("WANIPConnection:2", "/two")),
       "urn:schemas-upnp-org:service:WANIPConnection:2 192.168.1.1:5000/two; "
       "urn:schemas-upnp-org:service:WANIPConnection:1 192.168.1.1:5000/one"},
      {"PPP when there is no IP connection", wrap(service("WANPPPConnection:1", "ppp")),
       "urn:schemas-upnp-org:service:WANPPPConnection:1 192.168.1.1:5000/ppp"},
      {"URLBase for relative control URLs",
       wrap(service("WANIPConnection:1", "ctl"),
            "<URLBase>http://192.168.1.1:6000/base/</URLBase>"),
       "urn:schemas-upnp-org:service:WANIPConnection:1 192.168.1.1:6000/base/ctl"},
      {"a control URL on another host",
       wrap(service("WANIPConnection:1", "http://198.51.100.1/ctl")), ""},
      {"URLBase on another host",
       wrap(service("WANIPConnection:1", "ctl"), "<URLBase>http://198.51.100.1/</URLBase>"), ""},
      {"no WAN connection", wrap(service("Layer3Forwarding:1", "/l3f")), ""},
      {"a DSL router's unused IP connection beside the PPP one: both, to ask which is up",
       wrap(service("WANIPConnection:1", "/ip") + service("WANPPPConnection:1", "/ppp")),
       "urn:schemas-upnp-org:service:WANIPConnection:1 192.168.1.1:5000/ip; "
       "urn:schemas-upnp-org:service:WANPPPConnection:1 192.168.1.1:5000/ppp"},
      {"two connections of one type, in the description's order",
       wrap(service("WANPPPConnection:1", "/a") + service("WANPPPConnection:1", "/b")),
       "urn:schemas-upnp-org:service:WANPPPConnection:1 192.168.1.1:5000/a; "
       "urn:schemas-upnp-org:service:WANPPPConnection:1 192.168.1.1:5000/b"},
      {"not XML", "<root><device>", ""},
  };
  for (const Case& c : cases) {
    auto got = findWanConnectionServices(c.description, at);
    std::string text;
    for (const WanConnectionService& s : got ? *got : std::vector<WanConnectionService>{})
      text += (text.empty() ? "" : "; ") + s.serviceType + " " + s.control.endpoint().text() +
              s.control.path;
    EXPECT_EQ(text, c.expected) << c.name << ": " << got.error().message();
  }
}

TEST(Soap, RequestEnvelope) {
  const std::string body =
      soapRequestBody("urn:schemas-upnp-org:service:WANIPConnection:1", "AddPortMapping",
                      {{"NewPortMappingDescription", "a<&>b"}});
  EXPECT_NE(
      body.find("<u:AddPortMapping xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
                "<NewPortMappingDescription>a&lt;&amp;&gt;b</NewPortMappingDescription>"
                "</u:AddPortMapping>"),
      std::string::npos);
  // What the device reads back out of it is what went in.
  auto scanned = scanXml(body);
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->back().text, "a<&>b");
  const HttpUrl url = *parseHttpUrl("http://192.168.1.1:5000/ctl/IPConn");
  const std::string request = soapPostRequest(url, soapActionField("urn:x:1", "Get"), body);
  EXPECT_EQ(request.rfind("POST /ctl/IPConn HTTP/1.1\r\nHost: 192.168.1.1:5000\r\n", 0), 0u);
  EXPECT_NE(request.find("SOAPAction: \"urn:x:1#Get\"\r\n"), std::string::npos);
  EXPECT_NE(request.find("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body),
            std::string::npos);
}

std::string envelope(const std::string& inner) {
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<s:Body>" +
         inner + "</s:Body></s:Envelope>";
}

TEST(Soap, Answers) {
  struct Case {
    const char* name;
    std::string body;
    bool ok;
    int faultCode;      // 0: not a fault
    std::string value;  // NewExternalIPAddress
  } cases[] = {
      {"an address",
       envelope("<u:GetExternalIPAddressResponse xmlns:u=\"urn:x\"><NewExternalIPAddress>11.1.1.2"
                "</NewExternalIPAddress></u:GetExternalIPAddressResponse>"),
       true, 0, "11.1.1.2"},
      {"an empty address (miniupnpd on a reserved WAN address)",
       envelope("<u:GetExternalIPAddressResponse><NewExternalIPAddress></NewExternalIPAddress>"
                "</u:GetExternalIPAddressResponse>"),
       true, 0, ""},
      {"a fault",
       envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>501"
                "</errorCode><errorDescription>Action Failed</errorDescription></UPnPError>"
                "</detail></s:Fault>"),
       true, 501, ""},
      {"a fault without a code", envelope("<s:Fault><detail/></s:Fault>"), false, 0, ""},
      {"a fault with a bad code",
       envelope(
           "<s:Fault><detail><UPnPError><errorCode>x</errorCode></UPnPError></detail></s:Fault>"),
       false, 0, ""},
      {"the answer to another action", envelope("<u:GetStatusInfoResponse/>"), false, 0, ""},
      {"no Body", "<s:Envelope/>", false, 0, ""},
      {"no Envelope", "<html>nope</html>", false, 0, ""},
  };
  for (const Case& c : cases) {
    auto got = parseSoapResponse(c.body, "GetExternalIPAddress");
    ASSERT_EQ(got.ok(), c.ok) << c.name << ": " << got.error().message();
    if (!c.ok)
      continue;
    EXPECT_EQ(got->fault ? got->errorCode : 0, c.faultCode) << c.name;
    if (!got->fault) {
      const auto value = soapValue(*got, "NewExternalIPAddress");
      EXPECT_TRUE(value && *value == c.value) << c.name;
    }
  }
}

}  // namespace
}  // namespace zelvo
