// Can a server send its answer to another of our sockets? The lifetime of a silent mapping can
// only be seen that way: a socket that has sent nothing for a while must not send again, so
// another asks the server to answer at its mapping. Two sockets per server: the target sends a
// plain binding request; once its mapping is known, the asker sends one request with
// RESPONSE-PORT and one with RESPONSE-ADDRESS, each naming the target's mapping.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/engine/transaction_engine.h"

namespace zelvo {

struct RedirectSupport {
  bool reachable = false;
  // true: the answer arrived on the target socket with its own ID, from the server's address;
  // false: the server answered the asker, refused, or answered from elsewhere; none: silence.
  std::optional<bool> port;     // RESPONSE-PORT
  std::optional<bool> address;  // RESPONSE-ADDRESS
  std::vector<Message> notes;   // why each is not true
  // The one to use, RESPONSE-PORT first: the RFC 5780 way.
  std::optional<ResponseTarget> method() const;
};

// What one server's probe left in the engine; lives until assessed, at a stable address.
struct RedirectProbe {
  std::string name;
  Endpoint server;
  std::size_t target = 0, asker = 0;
  TransactionEngine::Id binding = 0;
  std::optional<TransactionEngine::Id> viaPort, viaAddress;
  // The binding's answer named the target socket's own address and port: no NAT stands between
  // this host and the server, so nothing on the way filters the answers asked for.
  bool noNatHere = false;
};

// Starts the probe on two sockets already added to `engine`; its second step runs from the
// binding's callback, within the engine's one window.
void startRedirectProbe(TransactionEngine& engine, RedirectProbe& probe);

// The sockets a probe binds: the one it asks from and the one the answer is sent to.
constexpr std::size_t kRedirectProbeSockets = 2;

// Adds the probe's two sockets to `engine`, bound at `bindTo`, without starting it; an error names
// the binding as `localAddress`.
Error addRedirectSockets(TransactionEngine& engine, RedirectProbe& probe, const Endpoint& bindTo,
                         const std::string& localAddress);

// addRedirectSockets, then startRedirectProbe.
Error openRedirectProbe(TransactionEngine& engine, RedirectProbe& probe, const Endpoint& bindTo,
                        const std::string& localAddress);

// A redirected transaction judged: true, false (with a note) or none (silence, with a note).
// With `noNatHere`, silence is the server's own: no NAT could have dropped its answer.
std::optional<bool> judgeRedirect(const TransactionState& state, const Endpoint& server,
                                  const char* attribute, std::vector<Message>& notes,
                                  bool noNatHere = false);

// Whether `mapped`, the server's view of socket `local`, is that socket itself: no NAT.
bool mappedIsLocal(const Endpoint& mapped, const Endpoint& local,
                   const std::optional<IpAddress>& sourceTowardServer);

RedirectSupport assessRedirectProbe(const TransactionEngine& engine, const RedirectProbe& probe);

// One probe of a server, with the engine it ran in.
struct RedirectRound {
  const TransactionEngine* engine = nullptr;
  const RedirectProbe* probe = nullptr;
};

// The same server probed in several rounds, the earliest first: an attribute takes the first
// round that heard anything of it (an answer, a refusal, an answer at the wrong place) with that
// round's note, and stays unknown, with the last round's note, only when every round was silent.
RedirectSupport assessRedirectRounds(const std::vector<RedirectRound>& rounds);

}  // namespace zelvo
