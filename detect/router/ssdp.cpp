#include "detect/router/ssdp.h"

#include "detect/router/http_message.h"

namespace zelvo {

namespace {

// An SSDP answer is a single datagram; the receive buffer's size bounds it anyway.
constexpr std::size_t kMaxAnswer = 2048;
constexpr std::size_t kMaxField = 512;

}  // namespace

std::string ssdpSearchRequest(std::string_view searchTarget, const Endpoint& destination,
                              int mxSeconds) {
  return "M-SEARCH * HTTP/1.1\r\nHOST: " + destination.text() +
         "\r\nMAN: \"ssdp:discover\"\r\nMX: " + std::to_string(mxSeconds) +
         "\r\nST: " + std::string(searchTarget) + "\r\n\r\n";
}

Result<SsdpResponse> parseSsdpResponse(std::string_view datagram) {
  if (datagram.size() > kMaxAnswer)
    return Error("ssdp: answer larger than " + std::to_string(kMaxAnswer) + " bytes");
  auto head = parseHttpHead(datagram, kMaxAnswer, true);
  if (!head)
    return head.error().within("ssdp");
  const HttpHead& h = **head;
  if (h.status != 200)
    return Error("ssdp: status " + std::to_string(h.status));
  SsdpResponse out;
  const auto location = h.field("LOCATION");
  if (!location || location->empty())
    return Error("ssdp: answer without LOCATION");
  if (location->size() > kMaxField)
    return Error("ssdp: LOCATION longer than " + std::to_string(kMaxField) + " bytes");
  out.location = std::string(*location);
  auto copy = [&](std::string_view name, std::string& to) {
    if (const auto v = h.field(name))
      to = std::string(v->substr(0, kMaxField));
  };
  copy("ST", out.searchTarget);
  copy("SERVER", out.server);
  copy("USN", out.usn);
  return out;
}

}  // namespace zelvo
