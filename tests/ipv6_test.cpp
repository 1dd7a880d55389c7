// The IPv6 side of a report: the NAT64 prefix read from DNS64's answers (RFC 7050, RFC 6052),
// the translation an IPv6 path shows (none, NPTv6, NAT66), this host's families and 464XLAT, and
// a report run whose IPv6 server answers on ::1 while a table says what this host holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "detect/ipv6/host_families.h"
#include "detect/ipv6/nat64_prefix.h"
#include "detect/report/ipv6_decision.h"
#include "detect/report/ipv6_part.h"
#include "detect/report/report_run.h"
#include "detect/servers/server_check.h"
#include "detect/stun/stun_message.h"
#include "tests/address_text.h"
#include "tests/fake_resolver.h"
#include "tests/fake_stun_server.h"
#include "tests/stun_bytes.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

using test::ip;

Endpoint at(const std::string& address, std::uint16_t port) {
  return Endpoint{ip(address), port};
}

// RFC 6052 section 2.4: 192.0.2.33 under each prefix length.
TEST(Nat64Prefix, PlacesTheIpv4AddressAsRfc6052ShowsForEveryLength) {
  const struct {
    const char* prefix;
    int length;
    const char* synthesized;
  } cases[] = {
      {"2001:db8::", 32, "2001:db8:c000:221::"},
      {"2001:db8:100::", 40, "2001:db8:1c0:2:21::"},
      {"2001:db8:122::", 48, "2001:db8:122:c000:2:2100::"},
      {"2001:db8:122:300::", 56, "2001:db8:122:3c0:0:221::"},
      {"2001:db8:122:344::", 64, "2001:db8:122:344:c0:2:2100:0"},
      {"2001:db8:122:344::", 96, "2001:db8:122:344::c000:221"},
      {"64:ff9b::", 96, "64:ff9b::c000:221"},
  };
  for (const auto& c : cases) {
    const Nat64Prefix prefix{ip(c.prefix), c.length};
    EXPECT_EQ(prefix.synthesize(ip("192.0.2.33")).text(), c.synthesized) << prefix.text();
    const auto back = prefix.embedded(ip(c.synthesized));
    ASSERT_TRUE(back.has_value()) << prefix.text();
    EXPECT_EQ(back->text(), "192.0.2.33") << prefix.text();
    EXPECT_TRUE(prefix.contains(ip(c.synthesized))) << prefix.text();
  }
  EXPECT_FALSE(Nat64Prefix({ip("64:ff9b::"), 96}).contains(ip("2001:db8::1")));
}

TEST(Nat64Prefix, IsReadFromSynthesizedAnswersOnly) {
  const struct {
    const char* what;
    std::vector<std::string> answers;
    std::optional<std::string> prefix;
  } cases[] = {
      {"well-known prefix, both answers", {"64:ff9b::c000:aa", "64:ff9b::c000:ab"}, "64:ff9b::/96"},
      {"network-specific /96, as the lab's tayga", {"2001:db8:64::c000:aa"}, "2001:db8:64::/96"},
      {"/64",
       {"2001:db8:122:344:c0:0:aa00:0", "2001:db8:122:344:c0:0:ab00:0"},
       "2001:db8:122:344::/64"},
      {"/56", {"2001:db8:122:3c0:0:aa::"}, "2001:db8:122:300::/56"},
      {"/48", {"2001:db8:122:c000:0:aa00::"}, "2001:db8:122::/48"},
      {"/40", {"2001:db8:1c0:0:aa::"}, "2001:db8:100::/40"},
      {"/32", {"2001:db8:c000:aa::", "2001:db8:c000:ab::"}, "2001:db8::/32"},
      {"a real AAAA record: no DNS64", {"2001:db8::1"}, std::nullopt},
      {"answers under two prefixes", {"64:ff9b::c000:aa", "2001:db8:64::c000:ab"}, std::nullopt},
      {"one synthesized, one not", {"64:ff9b::c000:aa", "2001:db8::1"}, std::nullopt},
      {"not the well-known address at the /64 place",
       {"2001:db8:122:344:c0ff:0:aa00:0"},
       std::nullopt},
      {"bits 64 to 71 must be zero (/64)", {"2001:db8:122:344:1c0:0:aa00:0"}, std::nullopt},
      {"bits 64 to 71 must be zero (/48)", {"2001:db8:122:c000:100:aa00::"}, std::nullopt},
      {"192.1.0.170 is not the well-known address", {"64:ff9b::c001:aa"}, std::nullopt},
      {"nor is 192.0.1.170", {"64:ff9b::c000:1aa"}, std::nullopt},
      {"no answer", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<IpAddress> answers;
    for (const std::string& a : c.answers)
      answers.push_back(ip(a));
    const auto prefix = nat64PrefixFrom(answers);
    ASSERT_EQ(prefix.has_value(), c.prefix.has_value()) << c.what;
    if (prefix) {
      EXPECT_EQ(prefix->text(), *c.prefix) << c.what;
    }
  }
  // The helper above unmaps ::ffff:a.b.c.d, so these are built as the resolver hands them over.
  const IpAddress mappedA = IpAddress::v4({192, 0, 0, 170}).mapped();
  ASSERT_TRUE(mappedA.isV4Mapped());
  EXPECT_FALSE(nat64PrefixFrom({mappedA})) << "an IPv4-mapped answer is no synthesis";
  EXPECT_FALSE(nat64PrefixFrom({IpAddress::v4({192, 0, 0, 170})})) << "nor is an IPv4 one";
  const auto beside = nat64PrefixFrom({mappedA, ip("64:ff9b::c000:ab")});
  ASSERT_TRUE(beside.has_value()) << "an A record handed over IPv4-mapped is passed over";
  EXPECT_EQ(beside->text(), "64:ff9b::/96");
  EXPECT_TRUE(nat64PrefixFrom({ip("64:ff9b::c000:aa")})->wellKnown());
  EXPECT_FALSE(nat64PrefixFrom({ip("2001:db8:64::c000:aa")})->wellKnown());
}

TEST(Nat64Discovery, AsksForIpv4OnlyArpaAndNeverWaitsPastTheDeadline) {
  std::string asked;
  const auto found = discoverNat64(Clock::now() + 30s, [&](const std::string& host) {
    asked = host;
    return Result<std::vector<IpAddress>>(std::vector<IpAddress>{ip("2001:db8:64::c000:aa")});
  });
  EXPECT_EQ(asked, "ipv4only.arpa");
  ASSERT_TRUE(found.prefix.has_value());
  EXPECT_EQ(found.prefix->text(), "2001:db8:64::/96");

  const auto none = discoverNat64(Clock::now() + 30s, [](const std::string& host) {
    return Result<std::vector<IpAddress>>(Error("lookup " + host + ": no such host"));
  });
  EXPECT_FALSE(none.prefix);
  EXPECT_TRUE(none.answered);
  ASSERT_TRUE(none.reason.has_value());
  EXPECT_EQ(none.reason->id(), MessageId::Nat64NoSynthesis);
  // The resolver answered, with a real AAAA record: nothing synthesized, said so.
  const auto real = discoverNat64(Clock::now() + 30s, [](const std::string&) {
    return Result<std::vector<IpAddress>>(std::vector<IpAddress>{ip("2001:db8::1")});
  });
  EXPECT_FALSE(real.prefix);
  EXPECT_TRUE(real.answered);
  ASSERT_TRUE(real.reason.has_value());
  EXPECT_EQ(real.reason->id(), MessageId::Nat64NotSynthesized);

  // A resolver that never answers: the finding says so at the deadline; the lookup, left alone,
  // ends when the test lets it go.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  const auto silent = discoverNat64(Clock::now() + 100ms, [gate](const std::string&) {
    while (!gate->load())
      std::this_thread::sleep_for(5ms);
    return Result<std::vector<IpAddress>>(std::vector<IpAddress>{});
  });
  gate->store(true);
  EXPECT_FALSE(silent.answered);
  ASSERT_TRUE(silent.reason.has_value());
  EXPECT_EQ(silent.reason->id(), MessageId::Nat64TimedOut);
}

TEST(HostFamilies, TellIpv6BeyondLinkLocalNativeIpv4AndAClatAddress) {
  const struct {
    const char* what;
    std::vector<std::string> addresses;
    const char* ipv4Source;  // toward the IPv4 internet; null: no route
    bool ipv6, ipv4, clat, needsNat64;
  } cases[] = {
      {"loopback only", {"127.0.0.1", "::1"}, nullptr, false, false, false, false},
      {"link-local only",
       {"127.0.0.1", "fe80::1", "10.0.0.2"},
       "10.0.0.2",
       false,
       true,
       false,
       false},
      {"dual stack", {"10.0.0.2", "2001:db8::2"}, "10.0.0.2", true, true, false, false},
      // Only 192.0.0.0/29 is a CLAT's: all four octets count.
      {"dual stack on 192.168.0.5",
       {"192.168.0.5", "2001:db8::2"},
       "192.168.0.5",
       true,
       true,
       false,
       false},
      {"dual stack on 192.0.2.5",
       {"192.0.2.5", "2001:db8::2"},
       "192.0.2.5",
       true,
       true,
       false,
       false},
      {"dual stack on 192.0.0.9",
       {"192.0.0.9", "2001:db8::2"},
       "192.0.0.9",
       true,
       true,
       false,
       false},
      // A source no datagram reaches the internet from is no native IPv4.
      {"a loopback source toward the IPv4 internet",
       {"127.0.0.1", "2001:db8::2"},
       "127.1.2.3",
       true,
       false,
       false,
       true},
      {"the unspecified source toward the IPv4 internet",
       {"10.0.0.2", "2001:db8::2"},
       "0.0.0.0",
       true,
       false,
       false,
       true},
      {"unique local behind NPTv6", {"fd00:200::2"}, nullptr, true, false, false, true},
      {"IPv6-only", {"::1", "2001:db8:1::2"}, nullptr, true, false, false, true},
      {"464XLAT", {"192.0.0.2", "2001:db8:1::2"}, nullptr, true, false, true, true},
      {"464XLAT with its default route over the CLAT",
       {"192.0.0.2", "2001:db8:1::2"},
       "192.0.0.2",
       true,
       false,
       true,
       true},
      // Docker's bridge on an IPv6-only network: an IPv4 address with no way out.
      {"IPv6-only with a container bridge",
       {"172.17.0.1", "2001:db8:1::2"},
       nullptr,
       true,
       false,
       false,
       true},
      // Windows gives an adapter with no DHCP answer a link-local IPv4 address: no IPv4 out.
      {"IPv6-only with an APIPA address",
       {"169.254.10.20", "2001:db8:1::2"},
       "169.254.10.20",
       true,
       false,
       false,
       true},
  };
  for (const auto& c : cases) {
    std::vector<IpAddress> list;
    for (const std::string& a : c.addresses)
      list.push_back(ip(a));
    const Result<IpAddress> source =
        c.ipv4Source ? Result<IpAddress>(ip(c.ipv4Source)) : Error("connect: Network unreachable");
    const HostFamilies host = hostFamiliesOf(list, source);
    EXPECT_EQ(host.ipv6, c.ipv6) << c.what;
    EXPECT_EQ(host.ipv4, c.ipv4) << c.what;
    EXPECT_EQ(host.clatAddress, c.clat) << c.what;
    EXPECT_EQ(host.needsNat64(), c.needsNat64) << c.what;
  }
  EXPECT_FALSE(isClatAddress(ip("192.0.0.8")));
  EXPECT_FALSE(isClatAddress(ip("192.0.0.170")));
  EXPECT_TRUE(isClatAddress(ip("192.0.0.7")));
  EXPECT_TRUE(isClatAddress(IpAddress::v4({192, 0, 0, 2}).mapped()));
  EXPECT_FALSE(isClatAddress(ip("::c000:2")));  // the same bytes, IPv6

  const Error noRoute("connect: Network unreachable");
  const HostFamilies clatHost = hostFamiliesOf({ip("192.0.0.2"), ip("2001:db8::2")}, noRoute);
  Nat64Finding prefix;
  prefix.answered = true;
  prefix.prefix = Nat64Prefix{ip("64:ff9b::"), 96};
  Nat64Finding none;
  none.answered = true;
  EXPECT_EQ(clatFrom(clatHost, prefix), true);
  EXPECT_EQ(clatFrom(clatHost, none), false);
  EXPECT_EQ(clatFrom(clatHost, Nat64Finding{}), std::nullopt);  // the lookup did not answer
  EXPECT_EQ(clatFrom(hostFamiliesOf({ip("2001:db8::2")}, noRoute), prefix), false);
}

TEST(Ipv6Translation, TheSumTellsNptv6FromANat66ThatKeepsThePort) {
  const struct {
    const char* what;
    std::optional<Endpoint> local, mapped;
    Translation expected;
    std::optional<MessageId> reason;  // why it is unknown
  } cases[] = {
      {"the host's own", at("2001:db8:1::2", 5000), at("2001:db8:1::2", 5000), Translation::None,
       std::nullopt},
      // A prefix longer than /48 keeps the sum in the first word of the interface identifier.
      {"NPTv6 of a /64, as the lab's router maps it", at("fd00:200::2", 5000),
       at("2001:db8:203:0:cf44::2", 5000), Translation::Nptv6, std::nullopt},
      {"NPTv6 of a /64 passes over a word of 0xffff", at("fd00:200::ffff:0:0:2", 5000),
       at("2001:db8:203:0:ffff:cf44:0:2", 5000), Translation::Nptv6, std::nullopt},
      // A /48 or shorter keeps it in the subnet word; these word sums carry around.
      {"NPTv6 of a /48", at("fd00:200::2", 5000), at("2001:db8:f000:e146::2", 5000),
       Translation::Nptv6, std::nullopt},
      {"NAT66 onto an address of the same sum, as the lab's SNAT", at("fd00:200::2", 5000),
       at("2001:db8:100::d049", 5000), Translation::Nat66, std::nullopt},
      {"the same sum, the identifier rewritten past its first word", at("fd00:200::2", 5000),
       at("2001:db8:203:0:0:cf44:0:2", 5000), Translation::Nat66, std::nullopt},
      {"NAT66 keeping the port: the router's address", at("fd00:200::2", 5000),
       at("2001:db8:203::1", 5000), Translation::Nat66, std::nullopt},
      {"NAT66 changing the port", at("fd00:200::2", 5000), at("2001:db8:203::1", 6000),
       Translation::Nat66, std::nullopt},
      {"a neutral prefix but another port", at("fd00:200::2", 5000),
       at("2001:db8:203:0:cf44::2", 5001), Translation::Nat66, std::nullopt},
      {"the same address, another port", at("2001:db8:1::2", 5000), at("2001:db8:1::2", 6000),
       Translation::Nat66, std::nullopt},
      {"no answer", at("2001:db8:1::2", 5000), std::nullopt, Translation::Unknown,
       MessageId::Ipv6ReasonNoMapped},
      {"no local address", std::nullopt, at("2001:db8:1::2", 5000), Translation::Unknown,
       MessageId::Ipv6ReasonNoLocal},
      {"neither", std::nullopt, std::nullopt, Translation::Unknown, MessageId::Ipv6ReasonNoMapped},
  };
  for (const auto& c : cases) {
    const JudgedTranslation judged = decideTranslation(c.local, c.mapped);
    EXPECT_EQ(judged.value, c.expected) << c.what;
    ASSERT_EQ(judged.reason.has_value(), c.reason.has_value()) << c.what;
    if (c.reason) {
      EXPECT_EQ(judged.reason->id(), *c.reason) << c.what;
    }
  }
}

TEST(Ipv6Translation, TheSumCountsEveryWordWithItsCarry) {
  const struct {
    const char* a;
    const char* b;
    bool neutral;
  } cases[] = {
      {"fd00:200::2", "2001:db8:f000:e146::2", true},  // 0x2001 + 0xdb8 + 0xf000 carries
      {"fd00:200::2", "2001:db8:100::d049", true},     // the last word makes up the sum
      {"fd00:200::2", "fd00:200::3", false},           // and differs alone
      {"::ffff:0:0:0", "::", true},                    // 0xffff and 0 are one and the same zero
      {"192.0.2.1", "192.0.2.1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checksumNeutral(ip(c.a), ip(c.b)), c.neutral) << c.a << " " << c.b;
}

TEST(Ipv6Translation, NamesAndAdviceFollowTheTranslationAndTheFiltering) {
  EXPECT_STREQ(translationName(Translation::None), "none");
  EXPECT_STREQ(translationName(Translation::Nptv6), "nptv6");
  EXPECT_STREQ(translationName(Translation::Nat66), "nat66");
  EXPECT_EQ(translationName(Translation::Unknown), nullptr);

  using B = Behaviour;
  using T = Translation;
  using M = MessageId;
  const struct {
    Translation translation;
    Behaviour mapping, filtering;
    MessageId advice;
  } cases[] = {
      {T::None, B::EndpointIndependent, B::EndpointIndependent, M::Ipv6AdviceOpen},
      {T::None, B::EndpointIndependent, B::AddressDependent, M::Ipv6AdviceFirewall},
      {T::None, B::EndpointIndependent, B::AddressAndPortDependent, M::Ipv6AdviceFirewall},
      {T::None, B::EndpointIndependent, B::Unknown, M::Ipv6AdviceUntold},
      {T::Nptv6, B::EndpointIndependent, B::EndpointIndependent, M::Ipv6AdviceNptOpen},
      {T::Nptv6, B::EndpointIndependent, B::AddressDependent, M::Ipv6AdviceNptFirewall},
      {T::Nptv6, B::Unknown, B::AddressAndPortDependent, M::Ipv6AdviceNptFirewall},
      {T::Nptv6, B::EndpointIndependent, B::Unknown, M::Ipv6AdviceNptUntold},
      // A NAT66 is judged by its mapping, as an IPv4 NAT is, whatever it filters.
      {T::Nat66, B::EndpointIndependent, B::AddressAndPortDependent, M::Ipv6AdviceNat66Cone},
      {T::Nat66, B::AddressDependent, B::EndpointIndependent, M::Ipv6AdviceNat66},
      {T::Nat66, B::Unknown, B::Unknown, M::Ipv6AdviceNat66},
      {T::Unknown, B::EndpointIndependent, B::EndpointIndependent, M::Ipv6AdviceUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ipv6AdviceFor(c.translation, c.mapping, c.filtering).id(), c.advice)
        << static_cast<int>(c.translation) << " " << static_cast<int>(c.mapping) << " "
        << static_cast<int>(c.filtering);
  }
}

TEST(Ipv6Decision, NoTranslationBehindAPortFilterIsAFirewallForRepliesOnly) {
  Ipv6Part part;
  part.available = true;
  MappingObservations& m = part.observations.mapping;
  FilteringObservations& f = part.observations.filtering;
  const Endpoint primary = at("2001:db8:3::10", 3478);
  const Endpoint other = at("2001:db8:3::11", 3479);
  m.primary = f.primary = primary;
  m.alternate = f.alternate = other;
  m.local = at("2001:db8:1::2", 40000);
  const Answer own{primary, std::nullopt, *m.local};
  m.toPrimary = own;
  m.toAlternateAddress = Answer{at("2001:db8:3::11", 3478), std::nullopt, *m.local};
  m.toAlternateBoth = Answer{other, std::nullopt, *m.local};
  m.toAlternatePort = Answer{at("2001:db8:3::10", 3479), std::nullopt, *m.local};
  f.binding = own;
  f.alternateAddressAnswers = f.alternatePortAnswers = true;  // the two change requests: silent
  decideIpv6(part);
  EXPECT_EQ(part.translation.value, Translation::None);
  EXPECT_EQ(part.filtering.behaviour, Behaviour::AddressAndPortDependent);
  EXPECT_EQ(
      ipv6AdviceFor(part.translation.value, part.mapping.behaviour, part.filtering.behaviour).id(),
      MessageId::Ipv6AdviceFirewall);
  EXPECT_TRUE(part.reasons.empty());

  // A lone server naming no other address: filtering unknown, and which server could tell it.
  Ipv6Part lone;
  lone.available = true;
  lone.observations.mapping.primary = lone.observations.filtering.primary = primary;
  lone.observations.mapping.local = m.local;
  lone.observations.mapping.toPrimary = own;
  lone.observations.filtering.binding = own;
  decideIpv6(lone);
  EXPECT_EQ(lone.filtering.behaviour, Behaviour::Unknown);
  bool namesServer = false;
  for (const Message& r : lone.reasons)
    namesServer = namesServer || r.id() == MessageId::Ipv6ReasonFilteringServers;
  EXPECT_TRUE(namesServer);
}

// A server on ::1 that answers every binding request with the sender's own address and port.
class EchoServerV6 {
 public:
  EchoServerV6() : socket_(test::boundSocket(at("::1", 0))) {
    address_ = *socket_.localEndpoint();
    thread_ = std::thread([this] {
      std::uint8_t buffer[1024];
      while (!stop_) {
        socket_.setDeadline(Clock::now() + 50ms);
        auto request = socket_.receiveFrom(buffer);
        if (!request)
          continue;
        auto decoded = decodeStunMessage(std::span(buffer, request->size));
        if (!decoded)
          continue;
        const auto id = decoded->transactionId;
        (void)socket_.sendTo(
            request->from,
            test::message(
                0x0101, id,
                {test::attribute(kAttrXorMappedAddress, test::xorMappedValue(request->from, id))}));
      }
    });
  }
  ~EchoServerV6() {
    stop_ = true;
    thread_.join();
  }
  std::string name() const { return address_.text(); }
  Endpoint endpoint() const { return address_; }

 private:
  UdpSocket socket_;
  Endpoint address_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

ReportOptions optionsFor(std::vector<std::string> servers, std::vector<std::string> addresses) {
  ReportOptions options;
  options.servers = std::move(servers);
  options.window = 2s;
  options.localAddresses = [addresses]() -> Result<std::vector<IpAddress>> {
    std::vector<IpAddress> list;
    for (const std::string& a : addresses)
      list.push_back(ip(a));
    return list;
  };
  // The route out over IPv4 leaves from the first native IPv4 address, as on a host whose one
  // IPv4 network has the default route.
  options.ipv4Source = [addresses]() -> Result<IpAddress> {
    for (const std::string& a : addresses)
      if (isRoutableIpv4(ip(a)))
        return ip(a);
    return Error("connect: Network unreachable");
  };
  options.nat64Lookup = [](const std::string& host) -> Result<std::vector<IpAddress>> {
    return Error("lookup " + host + ": not in this test");
  };
  return options;
}

TEST(ReportIpv6, RunsBesideIpv4WhereTheHostHasIpv6AndAServerAnswersOverIt) {
  EchoServerV6 server;
  const Report report = runReport(optionsFor({server.name()}, {"2001:db8:1::2", "::1"}));
  const Ipv6Part& v6 = report.ipv6;
  EXPECT_TRUE(v6.available);
  ASSERT_EQ(v6.servers.size(), 1u);
  EXPECT_EQ(v6.servers[0].name, server.name());
  ASSERT_TRUE(v6.local && v6.mapped);
  EXPECT_EQ(*v6.local, *v6.mapped);
  EXPECT_EQ(v6.translation.value, Translation::None);
  EXPECT_EQ(v6.filtering.behaviour, Behaviour::Unknown);  // one address, no other named
  // An IPv6-only host asks for NAT64, and was told there is none here.
  EXPECT_FALSE(report.nat64.prefix);
  EXPECT_EQ(report.clat, false);
}

// A dual-stack host whose IPv4 UDP reaches no server, answered over IPv6: the verdict is the
// IPv6 side's, not "no server".
TEST(ReportIpv6, IPv4SilentAndIpv6AnsweredGivesTheIpv6SidesVerdict) {
  EchoServerV6 server;
  auto silent = UdpSocket::bind(*numericUdpEndpoint("127.0.0.1:0"));
  ASSERT_TRUE(silent.ok());
  ReportOptions options =
      optionsFor({silent->localEndpoint()->text()}, {"192.0.2.2", "2001:db8:1::2", "::1"});
  options.window = 1s;
  options.ipv6Servers = {server.name()};
  const Report report = runReport(options);
  EXPECT_FALSE(report.failure);
  EXPECT_TRUE(report.verdictFromIpv6);
  EXPECT_EQ(report.outcome, RunOutcome::OpenInternet);
  ASSERT_FALSE(report.servers.empty());
  EXPECT_EQ(report.servers.front().name, server.name());
  EXPECT_EQ(report.mapped, report.ipv6.mapped);
}

TEST(CheckServersIpv6, EachNamesIpv6AddressIsCheckedBesideItInListedOrder) {
  test::FakeStunServer a, b;
  EchoServerV6 aV6, onlyV6;
  ReportOptions options =
      optionsFor({"a.test:3478", "nowhere.test:3478", "b.test:3478"}, {"10.0.0.2", "2001:db8::2"});
  // a.test is listed in both, so it is checked once in each family.
  options.ipv6Servers = {"v6.test:3478", "a.test:3478"};
  // Names answer from a table, so the order cannot come from a resolver's timing.
  test::FakeResolver v4, v6;
  v4.set("a.test:3478", a.address(test::Source::Primary));
  v4.set("b.test:3478", b.address(test::Source::Primary));
  v6.set("a.test:3478", aV6.endpoint());
  v6.set("v6.test:3478", onlyV6.endpoint());
  options.lookup = v4.lookup();
  options.lookupV6 = v6.lookup();
  const ServerChecks checks = checkServers(options);
  ASSERT_FALSE(checks.failure) << test::english(checks.failure->message);

  const struct {
    const char* name;
    std::optional<Endpoint> endpoint;
  } expected[] = {
      {"a.test:3478", a.address(test::Source::Primary)},
      {"a.test:3478", aV6.endpoint()},
      {"nowhere.test:3478", std::nullopt},
      {"b.test:3478", b.address(test::Source::Primary)},
      {"v6.test:3478", onlyV6.endpoint()},
  };
  ASSERT_EQ(checks.servers.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ServerCheck& check = checks.servers[i];
    SCOPED_TRACE(std::to_string(i) + ": " + check.name);
    EXPECT_EQ(check.name, expected[i].name);
    EXPECT_EQ(check.endpoint, expected[i].endpoint);
    EXPECT_EQ(check.reachable, expected[i].endpoint.has_value());
  }
  ASSERT_EQ(checks.servers[2].notes.size(), 1u);
  EXPECT_EQ(checks.servers[2].notes[0].id(), MessageId::NoteCannotResolve);
}

// On an IPv6-only host the NAT64 lookup comes first; a resolver silent for it and for the IPv6
// names costs the report one window, not one for each lookup in turn. The bound is a guard.
TEST(ReportIpv6, ASilentResolverCostsTheIpv6PartOneWindowForAllItsLookups) {
  ReportOptions options = optionsFor({"v4.test:3478"}, {"2001:db8:1::2", "::1"});
  options.window = 400ms;
  options.ipv6Servers = {"v6.test:3478"};
  test::FakeResolver v4, v6;
  v4.set("v4.test:3478", Error("lookup v4.test: never answered"), /*released=*/false);
  v6.set("v6.test:3478", Error("lookup v6.test: never answered"), /*released=*/false);
  options.lookup = v4.lookup();
  options.lookupV6 = v6.lookup();
  // The NAT64 lookup waits for the same release as the names do.
  const auto released = std::make_shared<std::atomic<bool>>(false);
  options.nat64Lookup = [released](const std::string& host) -> Result<std::vector<IpAddress>> {
    while (!*released)
      std::this_thread::sleep_for(5ms);
    return Error("lookup " + host + ": never answered");
  };
  const auto began = Clock::now();
  const Report report = runReport(options);
  EXPECT_LT(Clock::now() - began, options.window * 3 / 2);
  EXPECT_EQ(report.outcome, RunOutcome::NoServerReachable);
  *released = true;
  v4.release("v4.test:3478");
  v6.release("v6.test:3478");
  options = ReportOptions();  // the test's own hold on the resolvers
  EXPECT_TRUE(v4.waitUntilUnused(20s));
  EXPECT_TRUE(v6.waitUntilUnused(20s));
}

// --verbose on a host whose IPv4 lookups pass and whose IPv6 ones fail names the lookup that
// failed, not the name as a whole.
TEST(ReportIpv6, ANameWithoutIpv6AddressIsTracedAsSuch) {
  test::FakeStunServer a;
  ReportOptions options = optionsFor({"a.test:3478"}, {"10.0.0.2", "2001:db8::2"});
  options.window = 500ms;
  test::FakeResolver v4, v6;
  v4.set("a.test:3478", a.address(test::Source::Primary));
  v6.set("a.test:3478", Error("lookup a.test: name resolution timed out", ErrorKind::TimedOut));
  options.lookup = v4.lookup();
  options.lookupV6 = v6.lookup();
  std::vector<std::string> trace;
  options.trace = [&trace](const Message& m) { trace.push_back(test::english(m)); };
  runReport(options);
  const auto says = [&trace](const std::string& start) {
    return std::any_of(trace.begin(), trace.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(says("a.test:3478: no IPv6 address (lookup a.test: name resolution timed out)"));
  EXPECT_FALSE(says("a.test:3478: cannot resolve"));
}

TEST(ReportIpv6, AHostWithoutIpv6SaysSoAndAsksNoServerOverIt) {
  EchoServerV6 server;
  const Report report = runReport(optionsFor({server.name()}, {"127.0.0.1", "::1", "fe80::1"}));
  EXPECT_FALSE(report.ipv6.available);
  ASSERT_EQ(report.ipv6.reasons.size(), 1u);
  EXPECT_EQ(report.ipv6.reasons[0].id(), MessageId::Ipv6ReasonNoAddress);
  EXPECT_TRUE(report.ipv6.servers.empty());
  EXPECT_FALSE(report.nat64.prefix);
}

TEST(ReportIpv6, AnIpv4ServerIsNeverTakenForAnIpv6One) {
  test::FakeStunServer server;
  const Report report = runReport(optionsFor({server.name()}, {"2001:db8:1::2", "10.0.0.2"}));
  EXPECT_TRUE(report.ipv6.available);
  EXPECT_TRUE(report.ipv6.servers.empty());
  ASSERT_FALSE(report.ipv6.reasons.empty());
  EXPECT_EQ(report.ipv6.reasons[0].id(), MessageId::Ipv6ReasonNoServer);
  EXPECT_EQ(report.servers.size(), 1u);  // the IPv4 diagnosis used it
}

// On an IPv6-only host every IPv4 server answers over IPv6 through NAT64: DNS64's addresses are
// there, they are just not IPv6 servers, so "no listed server has an IPv6 address" would be wrong.
TEST(ReportIpv6, ServersOnlyBehindNat64AreNamedSo) {
  Ipv6Options options;
  options.list.servers = {"v4only.test:3478"};
  options.list.window = std::chrono::milliseconds(50);
  options.nat64 = Nat64Prefix{ip("64:ff9b::"), 96};
  options.lookupV6 = [](const std::string&) -> Result<std::vector<Endpoint>> {
    return std::vector<Endpoint>{{ip("64:ff9b::c000:221"), 3478}};
  };
  const Ipv6Part part = diagnoseIpv6(options);
  EXPECT_TRUE(part.servers.empty());
  ASSERT_EQ(part.reasons.size(), 1u);
  EXPECT_EQ(part.reasons[0].id(), MessageId::Ipv6ReasonOnlyNat64);
}

}  // namespace
}  // namespace zelvo
