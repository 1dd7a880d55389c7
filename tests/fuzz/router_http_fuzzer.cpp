// libFuzzer target for what the UPnP part reads as HTTP: SSDP answers, HTTP responses (whole and
// cut at any point) and the URLs devices announce. Beyond crashes, the size caps and the framing
// are checked on every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "detect/router/http_message.h"
#include "detect/router/ssdp.h"
#include "tests/fuzz/reading_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto s = zelvo::parseSsdpResponse(text)) {
    CHECK(!s->location.empty() && s->location.size() <= 512);
    CHECK(text.find(s->location) != std::string_view::npos);
  }

  const zelvo::HttpLimits limits{512, 1024};
  auto whole = zelvo::parseHttpResponse(text, true, limits);
  if (whole) {
    // With the connection closed, an answer is complete or wrong, never "wait for more".
    CHECK(whole->has_value());
    CHECK((*whole)->body.size() <= limits.maxBody);
    CHECK((*whole)->status >= 100 && (*whole)->status <= 999);
  }
  // Any prefix of a complete response read on an open connection either waits, fails, or gives
  // the same body once complete.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  auto part = zelvo::parseHttpResponse(text.substr(0, cut), false, limits);
  if (part && part->has_value() && whole)
    CHECK((*part)->body == (*whole)->body);

  if (auto url = zelvo::parseHttpUrl(text)) {
    CHECK(url->port != 0 && url->host.isV4() && !url->path.empty() && url->path[0] == '/');
    for (char c : url->path)
      CHECK(static_cast<unsigned char>(c) > ' ' && c != 0x7f);
    // A reference resolved against it stays on http:// with a clean path.
    if (auto r = zelvo::resolveHttpUrl(*url, text.substr(size / 2))) {
      for (char c : r->path)
        CHECK(static_cast<unsigned char>(c) > ' ' && c != 0x7f);
    }
  }
  return 0;
}
