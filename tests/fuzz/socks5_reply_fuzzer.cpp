// libFuzzer target for what a SOCKS5 proxy sends back: the first byte picks the reader (the
// method choice, the login status, the command reply, a relayed datagram, a proxy URL), the rest
// is its input. Beyond crashes, the reading rules are checked on every input: a reply that reads
// as whole read as "more" at every shorter length, and a datagram's header is the one that
// wrapping its sender gives, and a name wrapped as a destination reads back as that name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "detect/base/proxy_url.h"
#include "detect/net/socks5_codec.h"
#include "tests/fuzz/reading_rule.h"

namespace {

using zelvo::socks5::Status;

template <typename Reader>
void checkReply(std::span<const std::uint8_t> bytes, Reader reader) {
  const auto whole = reader(bytes);
  if (whole.status == Status::Malformed)
    CHECK(!whole.problem.empty());
  if (whole.status != Status::Complete)
    return;
  for (std::size_t n = 0; n < bytes.size(); ++n)
    CHECK(reader(bytes.first(n)).status == Status::NeedMore);
}

// The bytes as a destination's name: its header carries the name whole, or there is none.
void checkNamedDestination(std::span<const std::uint8_t> bytes) {
  const std::string name(bytes.begin(), bytes.end());
  const auto wrapped = zelvo::socks5::wrapDatagramToName(name, 3478, bytes);
  CHECK(wrapped.has_value() == (!name.empty() && name.size() <= 255));
  if (!wrapped)
    return;
  CHECK((*wrapped)[3] == 3 && (*wrapped)[4] == name.size());
  CHECK(std::equal(bytes.begin(), bytes.end(), wrapped->begin() + 5));
  // A header naming a host is never read as a sender's.
  CHECK(!zelvo::socks5::unwrapDatagram(*wrapped));
}

void checkDatagram(std::span<const std::uint8_t> bytes) {
  checkNamedDestination(bytes);
  const auto unwrapped = zelvo::socks5::unwrapDatagram(bytes);
  if (!unwrapped)
    return;
  CHECK(unwrapped->payloadOffset <= bytes.size());
  CHECK(bytes[2] == 0);  // no fragment is ever taken
  const auto payload = bytes.subspan(unwrapped->payloadOffset);
  const auto again = zelvo::socks5::wrapDatagram(unwrapped->from, payload);
  // An IPv4-mapped IPv6 sender is written back as IPv4; any other header comes back the same.
  if (again.size() == bytes.size())
    CHECK(std::equal(again.begin(), again.end(), bytes.begin()));
}

void checkUrl(std::span<const std::uint8_t> bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const auto reading = zelvo::parseProxyUrl(text);
  CHECK(reading.url.has_value() != reading.problem.has_value());
  (void)zelvo::redactedProxyText(text);
  if (!reading.url)
    return;
  CHECK(reading.url->port != 0 && !reading.url->host.empty());
  // What is shown reads back as the same proxy.
  const auto shown = zelvo::parseProxyUrl(reading.url->shown());
  if (shown.url) {
    CHECK(shown.url->port == reading.url->port);
    CHECK(shown.url->password.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      checkReply(bytes, zelvo::socks5::readMethodChoice);
      break;
    case 1:
      checkReply(bytes, zelvo::socks5::readLoginStatus);
      break;
    case 2:
      checkReply(bytes, zelvo::socks5::readCommandReply);
      break;
    case 3:
      checkDatagram(bytes);
      break;
    default:
      checkUrl(bytes);
      break;
  }
  return 0;
}
