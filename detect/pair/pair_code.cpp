#include "detect/pair/pair_code.h"

#include <algorithm>
#include <span>

#include "detect/stun/stun_integrity.h"

namespace zelvo {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void putHex(std::string& out, std::uint8_t byte) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0x0F]);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

// One pair of quotes around the code, ASCII or the typographic ones a chat client puts in.
std::string_view stripQuotes(std::string_view s) {
  static constexpr std::string_view kPairs[][2] = {
      {"\"", "\""},
      {"'", "'"},
      {"`", "`"},
      {"\xE2\x80\x9C", "\xE2\x80\x9D"},  // “ ”
      {"\xE2\x80\x98", "\xE2\x80\x99"},  // ‘ ’
      {"\xE3\x80\x8C", "\xE3\x80\x8D"},  // 「 」
  };
  for (const auto& pair : kPairs) {
    if (s.size() >= pair[0].size() + pair[1].size() && s.starts_with(pair[0]) &&
        s.ends_with(pair[1])) {
      return trimSpaces(s.substr(pair[0].size(), s.size() - pair[0].size() - pair[1].size()));
    }
  }
  return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i])
      return false;
  }
  return true;
}

CodeReading refused(MessageId id) {
  return CodeReading{std::nullopt, Message(id)};
}

// Reads bytes in order and says when it ran out.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool take(std::span<std::uint8_t> out) {
    if (bytes_.size() - at_ < out.size())
      return false;
    for (std::uint8_t& b : out)
      b = bytes_[at_++];
    return true;
  }
  std::optional<std::uint8_t> byte() {
    std::uint8_t b = 0;
    if (!take({&b, 1}))
      return std::nullopt;
    return b;
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// One host can be a peer; an unspecified, group (multicast) or broadcast address cannot, and the
// checks sent there would reach every host of a network.
bool isPeerAddress(const IpAddress& address) {
  if (address.isUnspecified())
    return false;
  const auto b = address.bytes();
  if (address.isV4())
    return b[0] != 0 && b[0] < 224;  // 0/8 "this network"; 224/4 multicast, 240/4 and broadcast
  return b[0] != 0xff;               // ff00::/8 multicast
}

// Another tag past the start: the code pasted twice over (a chat that repeats the line).
bool containsTag(std::string_view hex) {
  for (std::size_t i = 0; i + kPairCodeTag.size() <= hex.size(); ++i) {
    const std::string_view at = hex.substr(i, kPairCodeTag.size());
    if (equalsIgnoringCase(at, kPairCodeTag) || equalsIgnoringCase(at, kUdpOnlyCodeTag))
      return true;
  }
  return false;
}

// Everything before the candidate count: session, secret, NAT and, past zn1, the TCP port.
std::size_t headLength(bool udpOnly) {
  return sizeof(SessionId) + sizeof(PairSecret) + 1 + (udpOnly ? 0 : 2);
}

// How many bytes the fields read so far call for, checksum included; a code cut short in a chat
// has every byte right up to where it stops.
std::size_t lengthCalledFor(std::span<const std::uint8_t> bytes, bool udpOnly) {
  const std::size_t kHead = headLength(udpOnly);
  constexpr std::size_t kChecksum = 4;
  std::size_t needed = kHead + 1;
  if (bytes.size() < needed)
    return needed + kChecksum;
  const std::size_t count = bytes[kHead];
  for (std::size_t i = 0; i < count && i < kMaxCodeCandidates; ++i) {
    if (bytes.size() <= needed)
      return needed + 1 + kChecksum;
    const unsigned family = bytes[needed] & 0x0F;
    if (family != 4 && family != 6)
      return needed + kChecksum;  // not a candidate: for the checksum to refuse
    needed += 1 + (family == 4 ? 4 : 16) + 2;
  }
  return needed + kChecksum;
}

std::optional<Candidate> readCandidate(Reader& reader) {
  const auto head = reader.byte();
  if (!head)
    return std::nullopt;
  const unsigned kind = *head >> 4, family = *head & 0x0F;
  // A peer-reflexive candidate is learnt, never announced.
  if (kind >= static_cast<unsigned>(CandidateKind::PeerReflexive) || (family != 4 && family != 6))
    return std::nullopt;
  Candidate c;
  c.kind = static_cast<CandidateKind>(kind);
  if (family == 4) {
    std::array<std::uint8_t, 4> a{};
    if (!reader.take(a))
      return std::nullopt;
    c.endpoint.address = IpAddress::v4(a);
  } else {
    std::array<std::uint8_t, 16> a{};
    if (!reader.take(a))
      return std::nullopt;
    c.endpoint.address = IpAddress::v6(a).unmapped();
  }
  std::array<std::uint8_t, 2> port{};
  if (!reader.take(port))
    return std::nullopt;
  c.endpoint.port = static_cast<std::uint16_t>((port[0] << 8) | port[1]);
  if (c.endpoint.port == 0 || !isPeerAddress(c.endpoint.address))
    return std::nullopt;
  return c;
}

}  // namespace

const char* natSummaryName(NatSummary summary) {
  switch (summary) {
    case NatSummary::Open:
      return "open";
    case NatSummary::FullCone:
      return "full-cone";
    case NatSummary::RestrictedCone:
      return "restricted-cone";
    case NatSummary::PortRestrictedCone:
      return "port-restricted";
    case NatSummary::SymmetricPredictable:
      return "symmetric-predictable";
    case NatSummary::Symmetric:
      return "symmetric";
    case NatSummary::Unknown:
    case NatSummary::kCount:
      break;
  }
  return "unknown";
}

const char* candidateKindName(CandidateKind kind) {
  switch (kind) {
    case CandidateKind::Host:
      return "host";
    case CandidateKind::ServerReflexive:
      return "server-reflexive";
    case CandidateKind::Predicted:
      return "predicted";
    case CandidateKind::PeerReflexive:
    case CandidateKind::kCount:
      break;
  }
  return "peer-reflexive";
}

bool operator==(const Candidate& a, const Candidate& b) {
  return a.kind == b.kind && a.endpoint == b.endpoint;
}

std::string sessionText(const SessionId& session) {
  std::string out;
  for (std::uint8_t b : session)
    putHex(out, b);
  return out;
}

std::string encodePairCode(const PairCode& code) {
  std::vector<std::uint8_t> bytes(code.session.begin(), code.session.end());
  bytes.insert(bytes.end(), code.secret.begin(), code.secret.end());
  bytes.push_back(static_cast<std::uint8_t>(code.nat));
  if (!code.udpOnlyVersion) {
    bytes.push_back(static_cast<std::uint8_t>(code.tcpPort >> 8));
    bytes.push_back(static_cast<std::uint8_t>(code.tcpPort));
  }
  std::vector<const Candidate*> sent;
  for (const Candidate& c : code.candidates) {
    if (c.kind != CandidateKind::PeerReflexive && sent.size() < kMaxCodeCandidates)
      sent.push_back(&c);
  }
  bytes.push_back(static_cast<std::uint8_t>(sent.size()));
  for (const Candidate* c : sent) {
    const IpAddress address = c->endpoint.address.unmapped();
    bytes.push_back(static_cast<std::uint8_t>((static_cast<unsigned>(c->kind) << 4) |
                                              (address.isV4() ? 4u : 6u)));
    const auto raw = address.bytes();
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    bytes.push_back(static_cast<std::uint8_t>(c->endpoint.port >> 8));
    bytes.push_back(static_cast<std::uint8_t>(c->endpoint.port));
  }
  const std::uint32_t check = crc32(bytes);
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<std::uint8_t>(check >> shift));

  std::string out(code.udpOnlyVersion ? kUdpOnlyCodeTag : kPairCodeTag);
  for (std::uint8_t b : bytes)
    putHex(out, b);
  return out;
}

CodeReading decodePairCode(std::string_view line) {
  if (line.size() > kMaxCodeLine)
    return refused(MessageId::PairCodeMalformed);
  const std::string_view text = stripQuotes(trimSpaces(line));
  if (text.empty())
    return refused(MessageId::PairCodeEmpty);
  if (text.size() < 2 || !equalsIgnoringCase(text.substr(0, 2), "zn"))
    return refused(MessageId::PairCodeMalformed);
  const bool udpOnly = text.size() >= kUdpOnlyCodeTag.size() &&
                       equalsIgnoringCase(text.substr(0, kUdpOnlyCodeTag.size()), kUdpOnlyCodeTag);
  if (text.size() >= kPairCodeTag.size() && !udpOnly &&
      !equalsIgnoringCase(text.substr(0, kPairCodeTag.size()), kPairCodeTag))
    return refused(MessageId::PairCodeOtherVersion);
  const std::string_view hex = text.substr(std::min(text.size(), kPairCodeTag.size()));
  if (containsTag(hex))
    return refused(MessageId::PairCodeTwice);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = hexValue(hex[i]), low = hexValue(hex[i + 1]);
    if (high < 0 || low < 0)
      return refused(MessageId::PairCodeDamaged);
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  if (bytes.size() < lengthCalledFor(bytes, udpOnly))
    return refused(MessageId::PairCodeTruncated);
  if (hex.size() % 2 != 0 || hexValue(hex.back()) < 0)
    return refused(MessageId::PairCodeDamaged);
  const std::size_t body = bytes.size() - 4;
  const std::uint32_t check = (std::uint32_t{bytes[body]} << 24) |
                              (std::uint32_t{bytes[body + 1]} << 16) |
                              (std::uint32_t{bytes[body + 2]} << 8) | bytes[body + 3];
  if (crc32(std::span<const std::uint8_t>(bytes).first(body)) != check)
    return refused(MessageId::PairCodeDamaged);

  Reader reader(std::span<const std::uint8_t>(bytes).first(body));
  PairCode code;
  code.udpOnlyVersion = udpOnly;
  const auto nat = [&]() -> std::optional<std::uint8_t> {
    std::array<std::uint8_t, 2> tcp{};
    if (!reader.take(code.session) || !reader.take(code.secret))
      return std::nullopt;
    const auto b = reader.byte();
    if (!udpOnly && !reader.take(tcp))
      return std::nullopt;
    code.tcpPort = static_cast<std::uint16_t>((tcp[0] << 8) | tcp[1]);
    return b;
  }();
  const auto count = reader.byte();
  if (!nat || *nat >= static_cast<std::uint8_t>(NatSummary::kCount) || !count ||
      *count > kMaxCodeCandidates)
    return refused(MessageId::PairCodeMalformed);
  code.nat = static_cast<NatSummary>(*nat);
  for (std::uint8_t i = 0; i < *count; ++i) {
    auto c = readCandidate(reader);
    if (!c)
      return refused(MessageId::PairCodeMalformed);
    code.candidates.push_back(*c);
  }
  if (!reader.done())
    return refused(MessageId::PairCodeMalformed);
  if (code.candidates.empty())
    return refused(MessageId::PairCodeNoCandidates);
  return CodeReading{std::move(code), std::nullopt};
}

}  // namespace zelvo
