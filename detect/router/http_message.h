// The little HTTP/1.1 the UPnP part needs, as pure text handling: URLs of the form the devices
// announce, requests, and a response reader with hard limits on every size. Everything it reads
// came from the network and is treated as hostile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

// Only http:// with an IP literal: the run resolves no names a device hands it.
struct HttpUrl {
  IpAddress host;
  std::uint16_t port = 80;
  std::string path = "/";  // with the query, if any

  Endpoint endpoint() const { return {host, port}; }
  std::string hostHeader() const;  // "a.b.c.d:port" or "[v6]:port"
};

Result<HttpUrl> parseHttpUrl(std::string_view url);

// A reference as found in a device description (absolute, or a path relative to `base`).
Result<HttpUrl> resolveHttpUrl(const HttpUrl& base, std::string_view reference);

std::string httpGetRequest(const HttpUrl& url);
std::string soapPostRequest(const HttpUrl& url, std::string_view soapAction, std::string_view body);

// A status line and header fields, as HTTP responses and SSDP datagrams both have.
struct HttpHead {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t size = 0;  // bytes up to and including the empty line

  // The first field of that name, compared without case.
  std::optional<std::string_view> field(std::string_view name) const;
};

constexpr std::size_t kMaxHeadFields = 64;

// `text` must hold the empty line that ends the head, unless `endIsEnd` (an SSDP datagram may end
// without one). Returns nothing (no error) when the head is not complete yet.
Result<std::optional<HttpHead>> parseHttpHead(std::string_view text, std::size_t maxSize,
                                              bool endIsEnd = false);

struct HttpLimits {
  std::size_t maxHead = 8 * 1024;
  std::size_t maxBody = 64 * 1024;
};

struct HttpResponse {
  int status = 0;
  std::string body;
};

// The response held by `received`, the bytes read so far; nothing (no error) when more are
// needed. `closed`: the peer has closed, so a body without a length ends here. Understands
// Content-Length, chunked transfer coding, and bodies that end at the close.
Result<std::optional<HttpResponse>> parseHttpResponse(std::string_view received, bool closed,
                                                      const HttpLimits& limits);

// Dotted decimal, exactly four parts of at most three digits each.
std::optional<IpAddress> parseIpv4Literal(std::string_view text);

// Case-insensitive equality of ASCII text.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zelvo
