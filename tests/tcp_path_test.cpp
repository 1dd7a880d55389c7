// The direct TCP attempt of a pair test: its verdict from a table, the addresses it tries, and two
// sides on loopback that connect to each other at once (a simultaneous open) and
// prove it with signed checks, or are refused when a secret is wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "detect/base/secure_random.h"
#include "detect/net/tcp_opening.h"
#include "detect/pair/tcp_path.h"
#include "detect/pair/tcp_port_choice.h"

namespace zelvo {
namespace {

const IpAddress kLoopback = IpAddress::v4({127, 0, 0, 1});

PairCode codeWith(NatSummary nat, std::uint16_t tcpPort) {
  PairCode code;
  code.nat = nat;
  code.tcpPort = tcpPort;
  code.candidates.push_back({CandidateKind::Host, Endpoint{kLoopback, 40000}});
  return code;
}

TEST(TcpDecision, Table) {
  using N = NatSummary;
  PairCode old = codeWith(N::PortRestrictedCone, 0);
  old.udpOnlyVersion = true;
  TcpRecord direct;
  direct.connected = direct.peerRequestHeard = direct.peerAnswerHeard = true;
  direct.pair = Endpoint{kLoopback, 1};
  TcpRecord unsignedOnly;
  unsignedOnly.connected = true;
  TcpRecord reset;
  reset.reset = true;
  TcpRecord failed;
  failed.ownSocketFailed = Message(MessageId::PairTcpSocketFailed, {"bind: in use"});
  const struct {
    const char* name;
    TcpRecord record;
    PairCode own, peer;
    TcpResult result;
    std::vector<MessageId> reasons;
  } cases[] = {
      {"direct",
       direct,
       codeWith(N::PortRestrictedCone, 1),
       codeWith(N::Open, 2),
       TcpResult::Direct,
       {}},
      {"zn1 peer",
       direct,
       codeWith(N::Open, 1),
       old,
       TcpResult::NotTried,
       {MessageId::PairTcpReasonOldCode}},
      {"peer without a port",
       {},
       codeWith(N::Open, 1),
       codeWith(N::Open, 0),
       TcpResult::NotTried,
       {MessageId::PairTcpReasonPeerNoPort}},
      {"own socket failed",
       failed,
       codeWith(N::Open, 0),
       codeWith(N::Open, 2),
       TcpResult::NotTried,
       {MessageId::PairTcpSocketFailed}},
      {"a connection, not the peer",
       unsignedOnly,
       codeWith(N::Open, 1),
       codeWith(N::Open, 2),
       TcpResult::NoDirectPath,
       {MessageId::PairTcpReasonUnsigned}},
      {"reset by a symmetric NAT",
       reset,
       codeWith(N::PortRestrictedCone, 1),
       codeWith(N::Symmetric, 2),
       TcpResult::NoDirectPath,
       {MessageId::PairTcpReasonReset, MessageId::PairTcpReasonPeerSymmetric}},
      {"silence from our own symmetric NAT",
       [] {
         TcpRecord r;
         r.attempts = 3;
         return r;
       }(),
       codeWith(N::SymmetricPredictable, 1),
       codeWith(N::FullCone, 2),
       TcpResult::NoDirectPath,
       {MessageId::PairTcpReasonSilent, MessageId::PairTcpReasonOwnSymmetric}},
      {"none tried, both symmetric: the codes' reasons alone",
       {},
       codeWith(N::Symmetric, 1),
       codeWith(N::Symmetric, 2),
       TcpResult::NoDirectPath,
       {MessageId::PairTcpReasonOwnSymmetric, MessageId::PairTcpReasonPeerSymmetric}},
      {"one check of two is no path",
       [] {
         TcpRecord r;
         r.connected = r.peerRequestHeard = true;
         r.pair = Endpoint{kLoopback, 1};
         return r;
       }(),
       codeWith(N::Open, 1),
       codeWith(N::Open, 2),
       TcpResult::NoDirectPath,
       {MessageId::PairTcpReasonUnsigned}},
      {"reset, our code naming the local port unverified",
       [] {
         TcpRecord r = TcpRecord{};
         r.reset = r.ownPortUnlearnt = true;
         return r;
       }(),
       codeWith(N::PortRestrictedCone, 1),
       codeWith(N::PortRestrictedCone, 2),
       TcpResult::NoDirectPath,
       {MessageId::PairTcpReasonReset, MessageId::PairTcpReasonPortUnlearnt}},
      {"an unverified port of a symmetric NAT: the symmetric reason says it",
       [] {
         TcpRecord r;
         r.attempts = 1;
         r.ownPortUnlearnt = true;
         return r;
       }(),
       codeWith(N::Symmetric, 1),
       codeWith(N::Open, 2),
       TcpResult::NoDirectPath,
       {MessageId::PairTcpReasonSilent, MessageId::PairTcpReasonOwnSymmetric}},
      {"a direct path needs no word of the port",
       [&] {
         TcpRecord r = direct;
         r.ownPortUnlearnt = true;
         return r;
       }(),
       codeWith(N::PortRestrictedCone, 1),
       codeWith(N::Open, 2),
       TcpResult::Direct,
       {}},
  };
  for (const auto& c : cases) {
    const TcpVerdict v = decideTcp(c.record, c.own, c.peer);
    EXPECT_EQ(v.result, c.result) << c.name;
    std::vector<MessageId> ids;
    for (const Message& m : v.reasons)
      ids.push_back(m.id());
    EXPECT_EQ(ids, c.reasons) << c.name;
  }
}

// The code names the port the primary saw over TCP, which a NAT that maps endpoint-independently
// to another port is reached at; without a believable answer, the local port with a reason.
TEST(TcpPortChoice, Table) {
  const IpAddress pub = IpAddress::v4({203, 0, 113, 6});
  const struct {
    const char* name;
    std::optional<Endpoint> mapped;
    TcpPortChoice want;
  } cases[] = {
      {"kept", Endpoint{pub, 40000}, {40000, true}},
      {"changed by the NAT", Endpoint{pub, 18342}, {18342, true}},
      {"no TCP at the server (stund)", std::nullopt, {40000, false}},
      {"port 0 from a broken server", Endpoint{pub, 0}, {40000, false}},
      {"an unspecified address", Endpoint{IpAddress::v4({0, 0, 0, 0}), 18342}, {40000, false}},
  };
  for (const auto& c : cases) {
    const TcpPortChoice got = chooseTcpPort(40000, c.mapped);
    EXPECT_EQ(got.port, c.want.port) << c.name;
    EXPECT_EQ(got.learnt, c.want.learnt) << c.name;
  }
}

TEST(TcpPath, TargetsAreTheHostAndReflexiveAddressesOnce) {
  PairCode peer = codeWith(NatSummary::SymmetricPredictable, 5000);
  const IpAddress pub = IpAddress::v4({203, 0, 113, 9});
  peer.candidates.push_back({CandidateKind::ServerReflexive, Endpoint{pub, 40000}});
  peer.candidates.push_back(
      {CandidateKind::Predicted, Endpoint{IpAddress::v4({198, 51, 100, 1}), 40002}});
  peer.candidates.push_back({CandidateKind::ServerReflexive, Endpoint{pub, 40001}});
  const std::vector<Endpoint> want = {Endpoint{kLoopback, 5000}, Endpoint{pub, 5000}};
  EXPECT_EQ(tcpTargets(peer), want);
  for (int i = 0; i < 10; ++i)
    peer.candidates.push_back(
        {CandidateKind::Host,
         Endpoint{IpAddress::v4({10, 0, 0, static_cast<std::uint8_t>(i + 1)}), 1}});
  EXPECT_EQ(tcpTargets(peer).size(), kMaxTcpTargets);
  peer.tcpPort = 0;
  EXPECT_TRUE(tcpTargets(peer).empty());
}

struct Side {
  TcpPortHold hold;
  PairCode code;
};

Side openSide(TcpPortHold::Listen listen = TcpPortHold::Listen::IfShared) {
  auto hold = TcpPortHold::bind(Endpoint{IpAddress::v4({0, 0, 0, 0}), 0}, listen);
  EXPECT_TRUE(hold) << hold.error().message();
  Side side{std::move(hold).value(), codeWith(NatSummary::Open, 0)};
  side.code.tcpPort = side.hold.port();
  EXPECT_FALSE(fillSecureRandom(side.code.session).failed());
  EXPECT_FALSE(fillSecureRandom(side.code.secret).failed());
  return side;
}

// Wine's SO_REUSEADDR is Linux's: beside a listening socket no other binds the port ("bind:
// Access denied"), which Windows allows, so there a side's port is held without listening.
bool underWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// Generous by default: under Wine on a loaded machine a turn of the loop can take a while.
TcpRecord attempt(Side& self, const PairCode& peer,
                  std::chrono::seconds window = std::chrono::seconds(20)) {
  TcpPathOptions options{self.code, peer, Clock::now() + window, 0, nullptr, &self.hold};
  return runTcpPath(options);
}

// Whatever the platform lets a listener share, the connection starts from the port the hold keeps:
// under Wine, whose SO_REUSEADDR is Linux's, none bound beside the listener ("bind: Access
// denied"), so the Windows program's pair never tried TCP at all.
TEST(TcpPortHold, TheConnectionsBindTheHeldPort) {
  using L = TcpPortHold::Listen;
  const struct {
    const char* name;
    L listen;
    bool listens;
  } cases[] = {
      {"if shared", L::IfShared, !underWine()},
      {"never", L::Never, false},
  };
  for (const auto& c : cases) {
    auto hold = TcpPortHold::bind(Endpoint{IpAddress::v4({0, 0, 0, 0}), 0}, c.listen);
    ASSERT_TRUE(hold) << c.name << ": " << hold.error().message();
    EXPECT_EQ(hold->listening(), c.listens) << c.name;
    const Endpoint from{IpAddress::v4({0, 0, 0, 0}), hold->port()};
    std::vector<TcpOpening> openings;
    for (std::uint16_t to : {1, 2}) {  // one a peer candidate, as the path makes them
      auto opening = TcpOpening::start(from, Endpoint{kLoopback, to});
      ASSERT_TRUE(opening) << c.name << ": " << opening.error().message();
      openings.push_back(std::move(opening).value());
    }
    if (!c.listens) {
      EXPECT_FALSE(hold->accept(Clock::now()));  // said, not waited for
    }
  }
}

// A side whose port is held without listening reaches one that listens with its own connection,
// and both prove it: the Windows program under Wine beside a Linux one.
TEST(TcpPath, ASideWithoutAListenerConnectsToOneThatListens) {
  Side a = openSide(TcpPortHold::Listen::Never), b = openSide(TcpPortHold::Listen::Always);
  auto other = std::async(std::launch::async, [&] { return attempt(b, a.code); });
  const TcpRecord ra = attempt(a, b.code);
  const TcpRecord rb = other.get();
  for (const TcpRecord* r : {&ra, &rb})
    EXPECT_EQ(decideTcp(*r, a.code, b.code).result, TcpResult::Direct);
  ASSERT_TRUE(ra.pair);
  EXPECT_EQ(*ra.pair, (Endpoint{kLoopback, b.code.tcpPort}));
}

TEST(TcpPath, TwoSidesConnectAtOnceAndSignBothWays) {
  // Two sides that do not listen meet on loopback only if each connect() starts within the
  // microseconds the other's SYN takes to arrive; anything sooner is refused by the host.
  if (underWine())
    GTEST_SKIP() << "Wine binds no socket beside a listener: neither side listens";
  Side a = openSide(), b = openSide();
  auto other = std::async(std::launch::async, [&] { return attempt(b, a.code); });
  const TcpRecord ra = attempt(a, b.code);
  const TcpRecord rb = other.get();
  for (const TcpRecord* r : {&ra, &rb}) {
    EXPECT_EQ(decideTcp(*r, a.code, b.code).result, TcpResult::Direct);
    EXPECT_LE(r->attempts, kMaxTcpAttemptsPerTarget + kMaxTcpAccepted);
  }
  ASSERT_TRUE(ra.pair && ra.seenAs);
  EXPECT_EQ(*ra.pair, (Endpoint{kLoopback, b.code.tcpPort}));
  EXPECT_EQ(*ra.seenAs, (Endpoint{kLoopback, a.code.tcpPort}));
}

// The connection comes up (TCP knows nothing of secrets), but a check signed with the wrong one is
// never answered: no direct path, and the reason says something else was on the line.
TEST(TcpPath, AWrongSecretConnectsButProvesNothing) {
  Side a = openSide(), b = openSide(TcpPortHold::Listen::Always);
  PairCode forged = b.code;
  forged.secret[0] ^= 1;
  // Short: the connections come up at once, and what matters is that none is believed.
  constexpr std::chrono::seconds kWindow{4};
  auto other = std::async(std::launch::async, [&] { return attempt(b, a.code, kWindow); });
  const TcpRecord ra = attempt(a, forged, kWindow);
  const TcpRecord rb = other.get();
  EXPECT_FALSE(ra.pair);
  EXPECT_FALSE(rb.pair);
  EXPECT_FALSE(rb.peerRequestHeard);  // a's check carried the wrong secret
  EXPECT_TRUE(ra.connected);
  const TcpVerdict v = decideTcp(ra, a.code, forged);
  EXPECT_EQ(v.result, TcpResult::NoDirectPath);
  ASSERT_FALSE(v.reasons.empty());
  EXPECT_EQ(v.reasons[0].id(), MessageId::PairTcpReasonUnsigned);
}

// A peer that takes the connection and then says nothing holds no thread past the moment the
// attempt is over: the window's end, or the caller's word to stop once the UDP checks are done.
// Each bound here is seconds short of the checks' own wait, which it used to run out.
TEST(TcpPath, ASilentConnectionEndsWithTheAttempt) {
  using std::chrono::milliseconds;
  static_assert(kTcpCheckWait >= std::chrono::seconds(3));
  const struct {
    const char* name;
    milliseconds window;
    std::optional<milliseconds> stopAfter;
  } cases[] = {
      {"the window ends", milliseconds(1000), std::nullopt},
      {"the caller stops", milliseconds(20000), milliseconds(1000)},
  };
  for (const auto& c : cases) {
    // silent's port accepts and never reads
    Side a = openSide(), silent = openSide(TcpPortHold::Listen::Always);
    std::atomic<bool> stop{false};
    const Deadline began = Clock::now();
    TcpPathOptions options{a.code, silent.code, began + c.window, 0, &stop, &a.hold};
    auto run = std::async(std::launch::async, [&] { return runTcpPath(options); });
    if (c.stopAfter) {
      std::this_thread::sleep_for(*c.stopAfter);
      stop = true;
    }
    const TcpRecord r = run.get();
    const auto took = Clock::now() - began;
    EXPECT_TRUE(r.connected) << c.name;
    EXPECT_FALSE(r.pair) << c.name;
    EXPECT_LT(took, milliseconds(2500)) << c.name;
  }
}

}  // namespace
}  // namespace zelvo
