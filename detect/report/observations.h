// What the test groups of a report saw, recorded plainly, so that every conclusion is drawn by the
// decision functions from these alone and can be tested from a table without any socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"

namespace zelvo {

// One answered request: where the answer came from, where the server says it came from, and the
// mapping it reports.
struct Answer {
  Endpoint from;
  std::optional<Endpoint> origin;  // RESPONSE-ORIGIN / SOURCE-ADDRESS, if the server named it
  MappedEndpoint mapped;
};

// No value: no answer within the window.
using Seen = std::optional<Answer>;

// An error response: the server refused the request, and its refusal came back through the NAT.
struct Refusal {
  Endpoint from;
  int code = 0;  // ERROR-CODE as class * 100 + number; 0 when it named none
};

// RFC 5780 section 4.3, on one fresh socket: the same request to the primary (A1:P1), to its
// other address on the primary port (A2:P1), to both others (A2:P2), to the other port (A1:P2),
// and to the second server, all at once.
struct MappingObservations {
  Endpoint primary;
  std::optional<Endpoint> alternate;  // what the primary named, A2:P2
  std::optional<Endpoint> local;      // this host's address toward the primary, the socket's port
  Seen toPrimary;
  Seen toAlternateAddress;
  Seen toAlternateBoth;
  Seen toAlternatePort;
  Seen toSecondServer;             // no value also when there is no second server
  std::optional<Endpoint> second;  // the second server, if there is one
  // The mapped port of every request that left, in the order they left; no value where no answer
  // came (that request may still have taken a port of the NAT).
  std::vector<std::optional<std::uint16_t>> portsInSendOrder;
};

// RFC 5780 section 4.4, on a fresh socket that has sent to the primary's address and port only.
struct FilteringObservations {
  Endpoint primary;
  std::optional<Endpoint> alternate;
  Seen binding;     // Test I
  Seen changeBoth;  // Test II: change IP and port, must come from A2:P2
  Seen changePort;  // Test III: change port, must come from A1:P2
  std::optional<Refusal> changeBothRefused, changePortRefused;
  // The server's other address or port was seen answering at all (in the mapping group), so that
  // silence here is the NAT's doing and not the server's.
  bool alternateAddressAnswers = false;
  bool alternatePortAnswers = false;
  // The same change requests from the mapping socket, which has itself sent to A2:P2 and A1:P2
  // with one mapping for both: the NAT lets their answers in whatever it filters, so silence there
  // is the server ignoring the request. No value where it was not asked, or where the mapping
  // toward that endpoint differed (then the NAT may drop the answer after all).
  std::optional<bool> changeBothAnsweredWhereOpen, changePortAnsweredWhereOpen;
};

// RFC 5780 section 3.4, with two sockets that each learnt their mapping from the primary and then
// sent a request toward the other's mapped endpoint.
struct HairpinObservations {
  std::optional<Endpoint> firstMapped;
  std::optional<Endpoint> secondMapped;
  std::optional<MessageArg> notSent;  // why the probes did not both leave; none when they did
  bool arrived = false;               // either socket received the other's request
};

// The mapping group's destinations asked again over TCP, every connection from one local port:
// the same views as over UDP (change requests have no meaning on a stream), so the same rule
// judges them. Where the primary gave no answer, why.
struct TcpMappingObservations {
  bool asked = false;  // the TCP part ran at all
  MappingObservations views;
  std::optional<Message> primaryProblem;  // refused, reset, closed, not STUN; none: silence
};

struct ReportObservations {
  MappingObservations mapping;
  TcpMappingObservations tcp;
  FilteringObservations filtering;
  HairpinObservations hairpin;
};

}  // namespace zelvo
