#include "detect/servers/server_selection.h"

namespace zelvo {

bool canTestFiltering(const Endpoint& server, const std::optional<Endpoint>& alternate) {
  return alternate && !(alternate->address == server.address) && alternate->port != server.port;
}

bool ServerSelection::offer(ServerInUse server) {
  if (!canTestFiltering(server.endpoint, server.alternate)) {
    heldBack_.push_back(std::move(server));
    return false;
  }
  if (!complete())
    preferred_.push_back(std::move(server));
  return true;
}

const ServerInUse* ServerSelection::leading() const {
  if (!preferred_.empty())
    return &preferred_.front();
  return heldBack_.empty() ? nullptr : &heldBack_.front();
}

std::vector<ServerInUse> ServerSelection::chosen() const {
  std::vector<ServerInUse> out = preferred_;
  for (const ServerInUse& server : heldBack_) {
    if (out.size() == 2)
      break;
    out.push_back(server);
  }
  return out;
}

}  // namespace zelvo
