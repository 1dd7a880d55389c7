#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "detect/net/default_gateway.h"

#include "detect/base/decimal.h"

namespace zelvo {

namespace {

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
      ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
      ++at;
    if (at > start)
      out.push_back(line.substr(start, at - start));
  }
  return out;
}

std::optional<std::uint32_t> hexNumber(std::string_view text) {
  if (text.empty() || text.size() > 8)
    return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

Result<IpAddress> defaultGatewayFromRouteTable(std::string_view text) {
  // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT; addresses are the
  // kernel's 32-bit words printed in hex, so on a little-endian host 0101A8C0 is 192.168.1.1.
  constexpr std::uint32_t kUp = 0x1, kGateway = 0x2;
  std::optional<IpAddress> best;
  std::uint32_t bestMetric = 0;
  bool header = true;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (header) {
      header = false;
      continue;
    }
    const auto f = fields(line);
    if (f.size() < 8)
      continue;
    const auto destination = hexNumber(f[1]), gateway = hexNumber(f[2]), flags = hexNumber(f[3]),
               mask = hexNumber(f[7]);
    const auto metric = decimalNumber(f[6], UINT32_MAX);
    if (!destination || !gateway || !flags || !mask || !metric)
      continue;
    if (*destination != 0 || *mask != 0 || (*flags & (kUp | kGateway)) != (kUp | kGateway) ||
        *gateway == 0) {
      continue;
    }
    if (best && *metric >= bestMetric)
      continue;
    // The word's bytes in memory order are the address's bytes in network order.
    const std::uint32_t g = *gateway;
    best = IpAddress::v4({static_cast<std::uint8_t>(g & 0xff), static_cast<std::uint8_t>(g >> 8),
                          static_cast<std::uint8_t>(g >> 16), static_cast<std::uint8_t>(g >> 24)});
    bestMetric = static_cast<std::uint32_t>(*metric);
  }
  if (!best)
    return Error("no IPv4 default route");
  return *best;
}

Result<IpAddress> lowestEffectiveMetric(std::span<const DefaultRouteCandidate> routes) {
  const DefaultRouteCandidate* best = nullptr;
  std::uint64_t bestMetric = 0;
  for (const DefaultRouteCandidate& r : routes) {
    // Summed wide: each metric may be as large as its type allows.
    const std::uint64_t metric = std::uint64_t{r.routeMetric} + r.interfaceMetric;
    if (!best || metric < bestMetric) {
      best = &r;
      bestMetric = metric;
    }
  }
  if (!best)
    return Error("no IPv4 default route");
  return best->nextHop;
}

}  // namespace zelvo
