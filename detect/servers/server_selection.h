// Which two servers a run uses, whichever way it asks them: in list order, those that can test
// filtering first. The classic run asks one after another and stops once the choice is made; the
// engine asks every server at once and chooses from the answers in list order. Both choose alike.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"

namespace zelvo {

// A server a run uses, as discovery found it.
struct ServerInUse {
  std::string name;  // as listed
  Endpoint endpoint;
  std::optional<Endpoint> alternate;  // the other address it named, if any
  // Discovery's round trip to it, from the request's first copy (never short, even on a path
  // slower than the copies' spacing): what sizes the report's window.
  std::optional<std::chrono::nanoseconds> roundTrip = std::nullopt;
};

// Only a server whose other address differs in both IP and port can answer a change-IP and a
// change-port request from somewhere we have not sent to.
bool canTestFiltering(const Endpoint& server, const std::optional<Endpoint>& alternate);

// The servers that answered, offered in list order. A server that cannot test filtering is held
// back and chosen only if too few others answer.
class ServerSelection {
 public:
  // Returns false when `server` is held back. Once two that can test filtering are chosen, any
  // further one is passed over.
  bool offer(ServerInUse server);

  // Two that can test filtering: no later answer changes the choice.
  bool complete() const { return preferred_.size() == 2; }

  // The server that would be the primary if the choice ended now, or null.
  const ServerInUse* leading() const;

  // Up to two, the primary first: those that can test filtering, then held-back ones.
  std::vector<ServerInUse> chosen() const;

 private:
  std::vector<ServerInUse> preferred_, heldBack_;
};

}  // namespace zelvo
