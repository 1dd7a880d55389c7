#include "detect/servers/server_fitness.h"

namespace zelvo {

ServerFitness serverFitness(const std::vector<ServerCheck>& checks) {
  ServerFitness fitness;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const ServerCheck& c = checks[i];
    if (!c.reachable)
      continue;
    // The classic run holds back a server that names no other address: it cannot ask for a
    // change.
    if (c.alternate)
      fitness.classic.push_back(i);
    // A silent change request may be our own NAT's filtering, so only answers count.
    if (c.changeIp == true && c.changePort == true)
      fitness.filtering.push_back(i);
    if (c.responsePort == true || c.responseAddress == true)
      fitness.lifetime.push_back(i);
  }
  return fitness;
}

}  // namespace zelvo
