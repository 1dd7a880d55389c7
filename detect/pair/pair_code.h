// The line two people paste to each other to test a direct path: who each side is (a session id),
// the secret that signs its checks, where it can be reached (its candidates) and what kind of NAT
// it sits behind. No server of ours carries it; a chat does, so it is one word of plain hex that a
// double click selects whole, with a checksum that catches a damaged paste.
//
//   "zn2" then, in hex:
//   +----------------+--------------+---------+--------------+-------+-----------+-----------+
//   | session id (8) | secret (16)  | NAT (1) | TCP port (2) | n (1) | candidate | CRC-32 (4)|
//   +----------------+--------------+---------+--------------+-------+-----------+-----------+
//   each candidate:  kind (high nibble) family 4 or 6 (low nibble) | address (4/16) | port (2)
//
// A "zn1" code, from a version before the direct TCP test, is the same without the TCP port: still
// read, for a UDP test alone. Two IPv4 candidates make 95 characters. Everything read here is
// hostile input: bounded, checked field by field, and fuzzed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"

namespace zelvo {

constexpr std::string_view kPairCodeTag = "zn2";
constexpr std::string_view kUdpOnlyCodeTag = "zn1";
constexpr std::size_t kMaxCodeCandidates = 8;
// The longest line read as a code: eight IPv6 candidates and room for a chat's quotes and spaces.
constexpr std::size_t kMaxCodeLine = 1024;

// The NAT as the report names it, in the one word the code carries.
enum class NatSummary : std::uint8_t {
  Open,                  // no NAT, nothing filters
  FullCone,              // endpoint-independent mapping and filtering
  RestrictedCone,        // endpoint-independent mapping, address-dependent filtering
  PortRestrictedCone,    // endpoint-independent mapping, address-and-port-dependent filtering
  SymmetricPredictable,  // a dependent mapping whose next port can be told
  Symmetric,             // a dependent mapping whose ports cannot be told
  Unknown,               // the report could not tell
  kCount,
};

const char* natSummaryName(NatSummary summary);  // "open", "full-cone", ...

enum class CandidateKind : std::uint8_t {
  Host,             // an address of this host's own interfaces
  ServerReflexive,  // what the STUN server saw
  Predicted,        // the next ports of a predictable symmetric NAT
  PeerReflexive,    // learnt from a check that came from an address the code did not name
  kCount,
};

const char* candidateKindName(CandidateKind kind);  // "host", "server-reflexive", ...

struct Candidate {
  CandidateKind kind = CandidateKind::Host;
  Endpoint endpoint;
};

bool operator==(const Candidate& a, const Candidate& b);

using SessionId = std::array<std::uint8_t, 8>;
using PairSecret = std::array<std::uint8_t, 16>;

struct PairCode {
  SessionId session{};
  PairSecret secret{};
  NatSummary nat = NatSummary::Unknown;
  std::vector<Candidate> candidates;  // at most kMaxCodeCandidates; peer-reflexive never travels
  // The local port of the side's TCP socket, which its NAT is hoped to keep; 0: no TCP test (the
  // side could not open one, or its code is a zn1 code).
  std::uint16_t tcpPort = 0;
  bool udpOnlyVersion = false;  // read from a zn1 code, which cannot carry a TCP port
};

// The code as one line, a zn1 code if `udpOnlyVersion`. Candidates past the limit, and
// peer-reflexive ones, are left out.
std::string encodePairCode(const PairCode& code);

struct CodeReading {
  std::optional<PairCode> code;
  std::optional<Message> problem;  // why there is no code
};

// A pasted line: surrounding whitespace and one pair of quotes (as a chat client adds them) are
// taken off, letters may be in either case. A zn1 code reads with udpOnlyVersion set. A code of
// another version, a damaged one or anything
// else is refused with the reason.
CodeReading decodePairCode(std::string_view line);

// The session id as the USERNAME fragments of the checks carry it: 16 hex digits.
std::string sessionText(const SessionId& session);

}  // namespace zelvo
