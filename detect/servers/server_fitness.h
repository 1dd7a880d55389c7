// Which checked servers each test can use, from what they did when checked from here: the end of
// --check-servers, so a user need not work it out from the flags of every server.
#pragma once

#include <cstddef>
#include <vector>

#include "detect/servers/server_check.h"

namespace zelvo {

// Indices into the checks, in their order.
struct ServerFitness {
  std::vector<std::size_t> classic;    // answered and named an other address
  std::vector<std::size_t> filtering;  // answered from its other address and from its other port
  std::vector<std::size_t> lifetime;   // sent its answer to another socket when asked
};

ServerFitness serverFitness(const std::vector<ServerCheck>& checks);

}  // namespace zelvo
