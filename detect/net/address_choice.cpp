#include "detect/net/address_choice.h"

namespace zelvo {

namespace {

std::optional<IpAddress> firstOf(const std::vector<IpAddress>& answers, bool v4) {
  for (const IpAddress& a : answers) {
    if (a.unmapped().isV4() == v4)
      return a;
  }
  return std::nullopt;
}

}  // namespace

std::optional<IpAddress> chooseSendableAddress(const std::vector<IpAddress>& answers,
                                               const RouteCheck& hasRoute) {
  const std::optional<IpAddress> v4 = firstOf(answers, true);
  const std::optional<IpAddress> v6 = firstOf(answers, false);
  if (!v4 || !v6)
    return v4 ? v4 : v6;
  if (hasRoute(*v4))
    return v4;
  for (const IpAddress& a : answers) {
    if (!a.unmapped().isV4() && hasRoute(a))
      return a;
  }
  return v4;
}

}  // namespace zelvo
