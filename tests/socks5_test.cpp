// The SOCKS5 codec and the proxy URL, from tables: what the proxy's replies read as, piece by
// piece as TCP may hand them over, and what a URL gives, with its password kept out of every text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/base/proxy_url.h"
#include "detect/net/socks5_codec.h"

namespace zelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using socks5::Status;

const char* statusName(Status s) {
  return s == Status::NeedMore ? "more" : s == Status::Complete ? "complete" : "malformed";
}

struct ReplyCase {
  const char* what;
  Bytes bytes;
  Status status;
  int reply = -1;          // for Complete
  const char* bound = "";  // for Complete: the relay, or "" for one named by a name
  int namedPort = 0;       // for one named by a name: its port
};

TEST(Socks5Codec, ReadsTheCommandReplyPieceByPiece) {
  const std::vector<ReplyCase> cases = {
      {"succeeded, IPv4 relay",
       {5, 0, 0, 1, 203, 0, 113, 1, 0x9c, 0x40},
       Status::Complete,
       0,
       "203.0.113.1:40000"},
      {"no UDP (reply 7)", {5, 7, 0, 1, 0, 0, 0, 0, 0, 0}, Status::Complete, 7, "0.0.0.0:0"},
      {"IPv6 relay",
       {5, 0, 0, 4, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x04, 0x38},
       Status::Complete,
       0,
       "[2001:db8::1]:1080"},
      {"relay by name", {5, 0, 0, 3, 1, 'a', 0x04, 0x38}, Status::Complete, 0, "", 1080},
      {"cut short", {5, 0, 0, 1, 203, 0}, Status::NeedMore},
      {"name length still to come", {5, 0, 0, 3}, Status::NeedMore},
      {"SOCKS4 reply", {0, 90, 0, 0, 0, 0, 0, 0}, Status::Malformed},
      {"reserved byte set", {5, 0, 1, 1, 0, 0, 0, 0, 0, 0}, Status::Malformed},
      {"unknown address type", {5, 0, 0, 9, 0, 0}, Status::Malformed},
      {"bytes after it", {5, 0, 0, 1, 1, 2, 3, 4, 0, 1, 0xff}, Status::Malformed},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto whole = socks5::readCommandReply(c.bytes);
    EXPECT_STREQ(statusName(whole.status), statusName(c.status));
    if (whole.status == Status::Complete) {
      EXPECT_EQ(whole.value.reply, c.reply);
      EXPECT_EQ(whole.value.bound ? whole.value.bound->text() : "", c.bound);
      EXPECT_EQ(whole.value.namedPort, c.namedPort);
      // Every piece before the whole asks for more: a reply is never taken half read.
      for (std::size_t n = 0; n < c.bytes.size(); ++n)
        EXPECT_EQ(socks5::readCommandReply(std::span(c.bytes).first(n)).status, Status::NeedMore)
            << n << " bytes";
    }
  }
}

TEST(Socks5Codec, ReadsTheMethodChoiceAndTheLoginStatus) {
  EXPECT_EQ(socks5::readMethodChoice(Bytes{5, 0}).value, socks5::kMethodNone);
  EXPECT_EQ(socks5::readMethodChoice(Bytes{5, 2}).value, socks5::kMethodPassword);
  EXPECT_EQ(socks5::readMethodChoice(Bytes{5, 0xff}).value, socks5::kNoAcceptableMethod);
  EXPECT_EQ(socks5::readMethodChoice(Bytes{5}).status, Status::NeedMore);
  EXPECT_EQ(socks5::readMethodChoice(Bytes{5, 1}).status,
            Status::Malformed);  // GSSAPI, not offered
  EXPECT_EQ(socks5::readMethodChoice(Bytes{4, 0}).status, Status::Malformed);
  EXPECT_EQ(socks5::readMethodChoice(Bytes{5, 0, 0}).status, Status::Malformed);

  EXPECT_TRUE(socks5::readLoginStatus(Bytes{1, 0}).value);
  EXPECT_EQ(socks5::readLoginStatus(Bytes{1, 1}).status, Status::Complete);
  EXPECT_FALSE(socks5::readLoginStatus(Bytes{1, 1}).value);
  EXPECT_EQ(socks5::readLoginStatus(Bytes{5, 0}).status, Status::Malformed);
}

TEST(Socks5Codec, WritesTheRequests) {
  EXPECT_EQ(socks5::greeting(false), (Bytes{5, 1, 0}));
  EXPECT_EQ(socks5::greeting(true), (Bytes{5, 2, 0, 2}));
  EXPECT_EQ(socks5::loginRequest("ab", "xyz"), (Bytes{1, 2, 'a', 'b', 3, 'x', 'y', 'z'}));
  EXPECT_FALSE(socks5::loginRequest(std::string(256, 'u'), "p"));
  EXPECT_FALSE(socks5::loginRequest("u", std::string(256, 'p')));
  EXPECT_EQ(socks5::udpAssociateRequest(), (Bytes{5, 3, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(Socks5Codec, WrapsAndUnwrapsDatagrams) {
  const Bytes payload{0xaa, 0xbb};
  const Endpoint server{IpAddress::v4({198, 51, 100, 10}), 3478};
  const Bytes wrapped = socks5::wrapDatagram(server, payload);
  EXPECT_EQ(wrapped, (Bytes{0, 0, 0, 1, 198, 51, 100, 10, 0x0d, 0x96, 0xaa, 0xbb}));
  const auto back = socks5::unwrapDatagram(wrapped);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->from, server);
  EXPECT_EQ(back->payloadOffset, 10u);
  // An IPv4-mapped destination goes out as IPv4.
  EXPECT_EQ(socks5::wrapDatagram({server.address.mapped(), 3478}, payload), wrapped);

  struct Refused {
    const char* what;
    Bytes datagram;
  };
  const std::vector<Refused> refused = {
      {"fragment 1", {0, 0, 1, 1, 198, 51, 100, 10, 0x0d, 0x96, 0xaa}},
      {"reserved bytes set", {0, 1, 0, 1, 198, 51, 100, 10, 0x0d, 0x96, 0xaa}},
      {"sender by name", {0, 0, 0, 3, 1, 'a', 0x0d, 0x96, 0xaa}},
      {"unknown address type", {0, 0, 0, 7, 198, 51, 100, 10, 0x0d, 0x96}},
      {"header cut short", {0, 0, 0, 1, 198, 51, 100}},
      {"IPv6 header cut short", {0, 0, 0, 4, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0}},
      {"empty", {}},
  };
  for (const Refused& r : refused)
    EXPECT_FALSE(socks5::unwrapDatagram(r.datagram)) << r.what;
}

// socks5h://: the name goes in the header as it is, for the proxy to resolve.
TEST(Socks5Codec, WrapsADatagramToAHostByName) {
  const Bytes payload{0xaa};
  EXPECT_EQ(socks5::wrapDatagramToName("s.ab", 3478, payload),
            (Bytes{0, 0, 0, 3, 4, 's', '.', 'a', 'b', 0x0d, 0x96, 0xaa}));
  EXPECT_EQ(socks5::wrapDatagramToName(std::string(255, 'n'), 1, payload)->size(),
            3u + 1 + 1 + 255 + 2 + 1);
  // No length byte holds these.
  EXPECT_FALSE(socks5::wrapDatagramToName("", 3478, payload));
  EXPECT_FALSE(socks5::wrapDatagramToName(std::string(256, 'n'), 3478, payload));
}

struct UrlCase {
  const char* text;
  const char* shown;  // "" for one refused
  const char* password = "";
  bool notSocks = false;
};

TEST(ProxyUrl, ReadsSocks5UrlsAndNothingElse) {
  const std::vector<UrlCase> cases = {
      {"socks5://127.0.0.1:7890", "socks5://127.0.0.1:7890"},
      {"SOCKS5H://proxy.example.net:1080/", "socks5h://proxy.example.net:1080"},
      {"socks5://user:pa%3Ass@[2001:db8::1]:1080", "socks5://user@[2001:db8::1]:1080", "pa:ss"},
      {"socks5://me:p@ss@host:1", "socks5://me@host:1", "p@ss"},
      {"socks5://me@host:1", "socks5://me@host:1"},
      // A name holding ':' is shown escaped, so the text cannot read as a name and a password.
      {"socks5://a%3Ab@host:1", "socks5://a%3Ab@host:1"},
      {"http://proxy:8080", "", "", true},
      {"socks4://proxy:1080", "", "", true},
      {"socks5://host", ""},
      {"socks5://host:0", ""},
      {"socks5://:1080", ""},
      {"socks5://host:1080/path", ""},
      {"socks5://:secret@host:1080", ""},
      {"socks5://u:%zz@host:1080", ""},
      {"127.0.0.1:7890", ""},
      {"", ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ProxyUrlReading reading = parseProxyUrl(c.text);
    if (*c.shown == '\0') {
      EXPECT_FALSE(reading.url);
      ASSERT_TRUE(reading.problem);
      EXPECT_EQ(*reading.problem == ProxyUrlProblem::NotSocks, c.notSocks);
      continue;
    }
    ASSERT_TRUE(reading.url);
    EXPECT_EQ(reading.url->shown(), c.shown);
    EXPECT_EQ(reading.url->password, c.password);
  }
}

TEST(ProxyUrl, ARedactedTextHoldsNoPassword) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"http://user:hunter2@proxy:8080", "http://user:***@proxy:8080"},
      {"socks5://u:hunter2@a@b:1", "socks5://u:***@b:1"},
      {"u:hunter2@host:1", "u:***@host:1"},
      {"socks5://user@host:1", "socks5://user@host:1"},
      {"socks5://host:1", "socks5://host:1"},
      // A "://" that does not end a scheme's name is part of the login or after it.
      {"u:hunter2://x@host:1", "u:***@host:1"},
      {"u:hunter2@host:1/a://b", "u:***@host:1/a://b"},
  };
  for (const auto& [text, redacted] : cases)
    EXPECT_EQ(redactedProxyText(text), redacted) << text;
}

}  // namespace
}  // namespace zelvo
