#include "detect/net/route_interface.h"

namespace zelvo {

// The route's source address always names the interface here: Linux picks it from the interface
// the route leaves by.
std::optional<std::uint32_t> routeTableIndex(const Endpoint&) {
  return std::nullopt;
}

}  // namespace zelvo
