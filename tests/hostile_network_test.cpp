// What a hostile or broken network can throw at an exchange and at a whole run: floods of
// strangers, datagrams that cannot be read, addresses that are malformed on purpose, and many runs
// in a row that must not leave a socket behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "detect/classic/classification_run.h"
#include "detect/engine/stun_exchange.h"
#include "tests/fake_stun_server.h"
#include "tests/open_handles.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::attribute;
using test::Bytes;
using test::FakeStunServer;
using test::ReceivedRequest;
using test::ScriptedReply;
using test::Source;

const Endpoint kPublic = test::endpointOf({203, 0, 113, 9}, 40001);
const Endpoint kFallback = test::endpointOf({198, 51, 100, 7}, 4000);

using test::clientSocket;

UdpSocket loopbackSocket() {
  return test::boundSocket({IpAddress::v4({127, 0, 0, 1}), 0});
}

// The k-th stranger of a flood: a well-formed STUN message whose ID is one byte off ours (a
// different byte each time, so a comparison of only part of the ID shows), carrying an address
// that must never be reported.
Bytes stranger(const TransactionId& ours, int k) {
  TransactionId id = ours;
  id[k % 12] ^= static_cast<std::uint8_t>(1 + (k / 12) % 255);
  const Endpoint decoy =
      test::endpointOf({198, 18, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)},
                       static_cast<std::uint16_t>(1024 + k));
  switch (k % 3) {
    case 0:
      return test::message(0x0101, id,
                           {attribute(kAttrXorMappedAddress, test::xorMappedValue(decoy, id))});
    case 1:
      return test::message(0x0111, id, {attribute(kAttrMappedAddress, test::mappedValue(decoy))});
    default:
      return test::message(0x0001, id);  // someone else's request
  }
}

// Strangers go out a few at a time: a burst larger than the client's receive queue would only be
// dropped by the kernel, and the flood would be smaller than it looks.
constexpr int kBurst = 8;

int sendBurst(UdpSocket& from, const ReceivedRequest& to, int first) {
  for (int k = first; k < first + kBurst; ++k)
    (void)from.sendTo(to.client, stranger(to.id, k));
  std::this_thread::sleep_for(1ms);
  return kBurst;
}

TEST(HostileNetwork, AFloodOfStrangersDoesNotStretchTheWait) {
  std::atomic<bool> over{false};
  std::atomic<int> sent{0};
  std::atomic<Clock::rep> lastBurst{0};
  FakeStunServer server([&](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    UdpSocket from = loopbackSocket();
    // Flood until the exchange is over; a wait that restarted with every datagram would never end
    // on its own, so the flood has a limit of its own too.
    const auto limit = Clock::now() + 8s;
    for (int k = 0; !over && Clock::now() < limit;) {
      k += sendBurst(from, r, k);
      sent = k;
      lastBurst = Clock::now().time_since_epoch().count();
    }
    return {};
  });
  struct EndFlood {
    std::atomic<bool>& over;
    ~EndFlood() { over = true; }  // before the server's thread is joined, on every way out
  } endFlood{over};

  UdpSocket socket = clientSocket();
  const auto start = Clock::now();
  auto reply = sendStunRequest(socket, server.primary(), false, false);
  const auto waited = Clock::now() - start;
  const auto flooded = Clock::time_point(Clock::duration(lastBurst)) - start;
  const int strangers = sent;
  over = true;

  EXPECT_FALSE(reply.ok()) << "a stranger was taken for the reply: " << reply->mapped.text();
  // Generous bounds: the wait ends with the deadline counted from the send, not later.
  EXPECT_GE(waited, 2500ms);
  EXPECT_LT(waited, 4000ms);
  // Thousands on an idle machine; how many depends on the machine, that the flood lasted does not.
  EXPECT_GE(strangers, 100);
  EXPECT_GE(flooded, 2000ms) << "the flood must go on to the end of the wait";
  EXPECT_FALSE(socket.deadline().has_value());
}

TEST(HostileNetwork, TheReplyIsFoundInTheMiddleOfAFlood) {
  std::atomic<int> ahead{0};
  FakeStunServer server([&](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    UdpSocket from = loopbackSocket();
    // 2000 strangers on each side of the reply, or as many as a slow machine sends in a second,
    // so that the reply still comes well within the deadline.
    const auto sendHalf = [&](int first) {
      const auto limit = Clock::now() + 1s;
      int k = first;
      while (k < first + 2000 && Clock::now() < limit)
        k += sendBurst(from, r, k);
      return k;
    };
    ahead = sendHalf(0);
    // A pause lets the client's queue drain, so the reply itself cannot be the one dropped.
    std::this_thread::sleep_for(200ms);
    (void)from.sendTo(r.client, test::successFor(r, kPublic));
    sendHalf(ahead);
    return {};
  });
  UdpSocket socket = clientSocket();
  auto reply = sendStunRequest(socket, server.primary(), false, false);
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(reply->mapped.text(), kPublic.text());
  EXPECT_GE(ahead, 100);
}

TEST(HostileNetwork, AnUnreadableDatagramAheadOfTheReplyIsDropped) {
  // Each arrives just before the real reply, and carries a decoy where it can: a shortened read
  // of the oversize ones would find a complete reply for the decoy in the first 1024 bytes.
  const Endpoint decoy = test::endpointOf({198, 51, 100, 66}, 6666);
  struct Case {
    const char* name;
    std::function<Bytes(const ReceivedRequest&)> first;
  };
  const Case cases[] = {
      {"empty", [](const ReceivedRequest&) { return Bytes{}; }},
      {"15 bytes of junk", [](const ReceivedRequest&) { return Bytes(15, 'j'); }},
      {"text",
       [](const ReceivedRequest&) {
         const std::string text = "HTTP/1.1 400 Bad Request\r\n\r\n";
         return Bytes(text.begin(), text.end());
       }},
      {"an RFC 3489 reply, which has no magic cookie",
       [&](const ReceivedRequest& r) {
         Bytes b = test::successFor(r, decoy);
         b[4] ^= 0x80;
         return b;
       }},
      {"a reply in 1024 bytes and one more",
       [&](const ReceivedRequest& r) {
         Bytes b =
             test::message(0x0101, r.id,
                           {attribute(kAttrXorMappedAddress, test::xorMappedValue(decoy, r.id)),
                            attribute(0x8022, Bytes(1024 - 20 - 12 - 4, 's'))});
         b.push_back(0);
         return b;
       }},
      {"a reply at the head of 65000 bytes",
       [&](const ReceivedRequest& r) {
         Bytes b = test::successFor(r, decoy);
         b.resize(65000, 0xEE);
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStunServer server([&](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
      return {{Source::OtherBoth, c.first(r)}, {Source::Primary, test::successFor(r, kPublic)}};
    });
    UdpSocket socket = clientSocket();
    auto reply = sendStunRequest(socket, server.primary(), false, false);
    ASSERT_TRUE(reply.ok()) << reply.error().message();
    EXPECT_EQ(reply->mapped.text(), kPublic.text());
    EXPECT_EQ(reply->copiesSent, 1);
  }
}

// An attribute written with a length of our choosing, whatever the value really holds.
Bytes rawAttribute(std::uint16_t type, std::uint16_t declared, const Bytes& value) {
  Bytes b;
  test::put16(b, type);
  test::put16(b, declared);
  b.insert(b.end(), value.begin(), value.end());
  while (b.size() % 4 != 0)
    b.push_back(0);
  return b;
}

TEST(HostileNetwork, MalformedAddressesGiveTheFallbackOrNothing) {
  const Endpoint decoy = test::endpointOf({203, 0, 113, 66}, 6666);
  // A value with the given family word and a decoy address behind it, XORed where it must be.
  const auto xorValue = [&](std::uint16_t family, const TransactionId& id) {
    Bytes v = test::xorMappedValue(decoy, id);
    v[0] = static_cast<std::uint8_t>(family >> 8);
    v[1] = static_cast<std::uint8_t>(family);
    return v;
  };
  const auto plainValue = [&](std::uint16_t family) {
    Bytes v = test::mappedValue(decoy);
    v[0] = static_cast<std::uint8_t>(family >> 8);
    v[1] = static_cast<std::uint8_t>(family);
    return v;
  };
  const auto cut = [](Bytes v, std::size_t size) {
    v.resize(size);
    return v;
  };
  const Bytes fallback = attribute(kAttrMappedAddress, test::mappedValue(kFallback));
  const char* const kNothing = "nothing";
  const Endpoint following = test::endpointOf({192, 0, 2, 99}, 9);
  const std::string kFollowing = following.text();

  struct Case {
    const char* name;
    std::function<Bytes(const TransactionId&)> reply;
    std::string expected;  // the endpoint, or kNothing
  };
  const auto reply = [](std::initializer_list<std::function<Bytes(const TransactionId&)>> parts) {
    return [parts = std::vector(parts)](const TransactionId& id) {
      Bytes body;
      for (const auto& part : parts) {
        const Bytes b = part(id);
        body.insert(body.end(), b.begin(), b.end());
      }
      Bytes m = test::message(0x0101, id);
      m[2] = static_cast<std::uint8_t>(body.size() >> 8);
      m[3] = static_cast<std::uint8_t>(body.size());
      m.insert(m.end(), body.begin(), body.end());
      return m;
    };
  };
  const auto xorOf = [&](std::function<Bytes(const TransactionId&)> value) {
    return [value](const TransactionId& id) { return attribute(kAttrXorMappedAddress, value(id)); };
  };
  const auto mappedOf = [](Bytes value) {
    return [value](const TransactionId&) { return attribute(kAttrMappedAddress, value); };
  };
  const auto withFallback = [&](const TransactionId&) { return fallback; };

  const Case cases[] = {
      {"empty xor", reply({xorOf([](auto&) { return Bytes{}; })}), kNothing},
      {"empty mapped", reply({mappedOf({})}), kNothing},
      {"xor cut inside its family word, then mapped",
       reply(
           {xorOf([&](const TransactionId& id) { return cut(xorValue(1, id), 1); }), withFallback}),
       kFallback.text()},
      {"xor of family and port only",
       reply({xorOf([&](const TransactionId& id) { return cut(xorValue(1, id), 4); })}), kNothing},
      {"mapped cut inside its port", reply({mappedOf(cut(plainValue(1), 3))}), kNothing},
      {"xor family 0, then mapped",
       reply({xorOf([&](const TransactionId& id) { return xorValue(0, id); }), withFallback}),
       kFallback.text()},
      {"xor family 3", reply({xorOf([&](const TransactionId& id) { return xorValue(3, id); })}),
       kNothing},
      {"mapped family 0", reply({mappedOf(plainValue(0))}), kNothing},
      {"mapped family 3", reply({mappedOf(plainValue(3))}), kNothing},
      // A broken message is broken as a whole: a well-formed address in it does not count, and
      // it is not the reply, so the one behind it is.
      {"xor claiming 65535 bytes, then mapped",
       reply({[&](const TransactionId& id) {
                return rawAttribute(kAttrXorMappedAddress, 0xFFFF, xorValue(1, id));
              },
              withFallback}),
       kFollowing},
      {"good xor, then mapped claiming 65535 bytes",
       reply({xorOf([&](const TransactionId& id) { return test::xorMappedValue(kPublic, id); }),
              [&](const TransactionId&) {
                return rawAttribute(kAttrMappedAddress, 0xFFFF, test::mappedValue(kFallback));
              }}),
       kFollowing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The malformed reply is followed by a good one with the same ID: an exchange that let a
    // readable first one pass instead of ending would report the second.
    FakeStunServer server([&](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
      return {{Source::Primary, c.reply(r.id)}, {Source::Primary, test::successFor(r, following)}};
    });
    UdpSocket socket = clientSocket();
    auto result = sendStunRequest(socket, server.primary(), false, false);
    EXPECT_EQ(result ? result->mapped.text() : kNothing, c.expected);
  }
}

// Every ending of a run, each made to come quickly: where a test needs a probe to go unanswered,
// the server answers it with a reply that names no mapped address, which fails the probe at once.
class EveryEnding {
 public:
  EveryEnding()
      : fullCone_(answering({})),
        openInternet_(test::rfc3489()),
        noChange_(answering({Source::OtherBoth})),
        noChangeAtAll_(answering({Source::OtherBoth, Source::OtherPort})),
        elsewhere_(answering({}, test::endpointOf({203, 0, 113, 9}, 40002))),
        second_(answering({})),
        onceEach_([transactions = std::make_shared<std::set<TransactionId>>()](
                      const ReceivedRequest& r) -> std::vector<ScriptedReply> {
          // Discovery is answered, the Test 1 that follows it is not.
          transactions->insert(r.id);
          if (transactions->size() % 2 == 0)
            return {{Source::Primary, noAddress(r)}};
          return {{Source::Primary, test::successFor(r, kPublic)}};
        }),
        occupant_(loopbackSocket()) {}

  struct Run {
    RunOutcome expected;
    std::vector<std::string> servers;
    std::string localAddress = "0.0.0.0:0";
  };

  std::vector<Run> runs() const {
    return {
        {RunOutcome::FullCone, {fullCone_.name()}},
        {RunOutcome::OpenInternet, {openInternet_.name()}},
        {RunOutcome::Symmetric, {noChange_.name(), elsewhere_.name()}},
        {RunOutcome::RestrictedCone, {noChange_.name(), second_.name()}},
        {RunOutcome::PortRestrictedCone, {noChangeAtAll_.name(), second_.name()}},
        {RunOutcome::UdpBlocked, {onceEach_.name()}},
        {RunOutcome::NoServerReachable, {"no-port-given", ":3478"}},
        {RunOutcome::LocalAddressFailed, {}, "no-port-given"},
        {RunOutcome::SocketFailed, {}, occupant_.localEndpoint()->text()},
    };
  }

 private:
  static Bytes noAddress(const ReceivedRequest& r) { return test::message(0x0101, r.id); }

  // An RFC 3489 server that reports `mapped`, except that requests it would answer from one of
  // `refused` get a reply without an address.
  static test::Responder answering(std::set<Source> refused, Endpoint mapped = kPublic) {
    return [refused, mapped](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
      Source from = Source::Primary;
      if (r.changeIP && r.changePort)
        from = Source::OtherBoth;
      else if (r.changeIP)
        from = Source::OtherAddress;
      else if (r.changePort)
        from = Source::OtherPort;
      if (refused.count(from) != 0)
        return {{Source::Primary, noAddress(r)}};
      return {{from, test::successFor(r, mapped)}};
    };
  }

  FakeStunServer fullCone_, openInternet_, noChange_, noChangeAtAll_, elsewhere_, second_,
      onceEach_;
  UdpSocket occupant_;  // holds the port that the bind failure is made with
};

// The open handles once they are down to `expected`, or after ten seconds. A name's lookup runs
// on a thread of its own that ends just after the run that started it, its handle with it: a
// moment later, not at once, on a busy machine. A leak stays.
std::size_t handlesOnceSettled(std::size_t expected) {
  const Deadline settle = Clock::now() + std::chrono::seconds(10);
  std::size_t open = test::openHandleCount();
  while (open > expected && Clock::now() < settle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    open = test::openHandleCount();
  }
  return open;
}

TEST(HostileNetwork, NoRunLeavesASocketOpen) {
  EveryEnding endings;
  const auto runs = endings.runs();
  const auto runAll = [&] {
    for (const auto& run : runs) {
      RunOptions options;
      options.servers = run.servers;
      options.localAddress = run.localAddress;
      ASSERT_EQ(classificationRun([](const Message&) {}, options), run.expected)
          << (run.servers.empty() ? run.localAddress : run.servers.front());
    }
  };
  // Once first, so whatever the system sets up on first use of the network is already there.
  runAll();
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t before = test::openHandleCount();
  ASSERT_GT(before, 0u);

  // A handle lost by any ending is lost again each round, so a leak shows as kRounds handles or
  // more. Wine keeps a handle or two of its own for later use (seen: one, kept for good after a
  // busy round), which is not ours to count; a POSIX descriptor count is exact.
  constexpr int kRounds = 40;
#ifdef _WIN32
  constexpr std::size_t kSystemsOwn = 4;
#else
  constexpr std::size_t kSystemsOwn = 0;
#endif
  for (int i = 0; i < kRounds && !HasFatalFailure(); ++i)
    runAll();
  const std::size_t after = handlesOnceSettled(before + kSystemsOwn);
  EXPECT_TRUE(after <= before + kSystemsOwn)
      << after << " handles open, " << before << " before, "
      << "after " << kRounds * runs.size() << " runs through every ending";
}

}  // namespace
}  // namespace zelvo
