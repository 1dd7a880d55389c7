#include "detect/router/http_message.h"

#include <algorithm>
#include <array>

#include "detect/base/decimal.h"

namespace zelvo {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<IpAddress> parseIpv4Literal(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t part = 0, digits = 0;
  unsigned value = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0 || part == 3)
        return std::nullopt;
      bytes[part++] = static_cast<std::uint8_t>(value);
      value = 0, digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(c - '0');
      if (value > 255)
        return std::nullopt;
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || part != 3)
    return std::nullopt;
  bytes[3] = static_cast<std::uint8_t>(value);
  return IpAddress::v4(bytes);
}

namespace {

bool hasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (equalsIgnoringCase(trim(list.substr(0, comma)), token))
      return true;
    if (comma == std::string_view::npos)
      break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Chunked transfer coding (RFC 9112 section 7.1): hex size, optional extensions, CRLF, data, CRLF,
// ..., a zero size, trailers, an empty line.
Result<std::optional<std::string>> dechunk(std::string_view in, std::size_t maxBody) {
  std::string body;
  for (;;) {
    const std::size_t lineEnd = in.find("\r\n");
    if (lineEnd == std::string_view::npos) {
      if (in.size() > 64)
        return Error("http: chunk size line too long");
      return std::optional<std::string>();
    }
    std::string_view sizeText = in.substr(0, std::min(lineEnd, in.find(';')));
    sizeText = trim(sizeText);
    if (sizeText.empty() || sizeText.size() > 8)
      return Error("http: bad chunk size");
    std::size_t size = 0;
    for (char c : sizeText) {
      const char l = lower(c);
      if (l >= '0' && l <= '9')
        size = size * 16 + static_cast<std::size_t>(l - '0');
      else if (l >= 'a' && l <= 'f')
        size = size * 16 + static_cast<std::size_t>(l - 'a' + 10);
      else
        return Error("http: bad chunk size");
    }
    in.remove_prefix(lineEnd + 2);
    if (size == 0) {
      // Trailer fields are skipped up to the empty line.
      for (;;) {
        const std::size_t end = in.find("\r\n");
        if (end == std::string_view::npos)
          return std::optional<std::string>();
        if (end == 0)
          return std::optional<std::string>(std::move(body));
        in.remove_prefix(end + 2);
      }
    }
    if (size > maxBody - body.size())
      return Error("http: body larger than " + std::to_string(maxBody) + " bytes");
    if (in.size() < size + 2)
      return std::optional<std::string>();
    if (in.substr(size, 2) != "\r\n")
      return Error("http: chunk not followed by CRLF");
    body.append(in.substr(0, size));
    in.remove_prefix(size + 2);
  }
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string HttpUrl::hostHeader() const {
  return Endpoint{host, port}.text();
}

Result<HttpUrl> parseHttpUrl(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  if (url.size() < kScheme.size() || !equalsIgnoringCase(url.substr(0, kScheme.size()), kScheme))
    return Error("url: not http://");
  url.remove_prefix(kScheme.size());
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  HttpUrl out;
  out.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  if (authority.find('@') != std::string_view::npos)
    return Error("url: user information is not accepted");
  std::string_view hostText = authority;
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    const auto port = decimalNumber(authority.substr(colon + 1), 65535);
    if (!port || *port == 0)
      return Error("url: bad port");
    out.port = static_cast<std::uint16_t>(*port);
    hostText = authority.substr(0, colon);
  }
  const auto host = parseIpv4Literal(hostText);
  if (!host)
    return Error("url: host is not an IPv4 address");
  out.host = *host;
  for (char c : out.path) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
      return Error("url: control character or space in the path");
  }
  return out;
}

Result<HttpUrl> resolveHttpUrl(const HttpUrl& base, std::string_view reference) {
  reference = trim(reference);
  if (reference.size() >= 7 && equalsIgnoringCase(reference.substr(0, 7), "http://"))
    return parseHttpUrl(reference);
  if (reference.find("://") != std::string_view::npos)
    return Error("url: not http://");
  HttpUrl out = base;
  if (!reference.empty() && reference.front() == '/') {
    out.path = std::string(reference);
  } else {
    // Relative to the base's directory, as a browser would take it.
    std::string_view directory = std::string_view(base.path);
    directory = directory.substr(0, directory.find('?'));
    directory = directory.substr(0, directory.rfind('/') + 1);
    out.path = std::string(directory) + std::string(reference);
  }
  for (char c : out.path) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
      return Error("url: control character or space in the path");
  }
  return out;
}

std::string httpGetRequest(const HttpUrl& url) {
  return "GET " + url.path + " HTTP/1.1\r\nHost: " + url.hostHeader() +
         "\r\nConnection: close\r\nUser-Agent: zelvo-nat\r\n\r\n";
}

std::string soapPostRequest(const HttpUrl& url, std::string_view soapAction,
                            std::string_view body) {
  return "POST " + url.path + " HTTP/1.1\r\nHost: " + url.hostHeader() +
         "\r\nConnection: close\r\nUser-Agent: zelvo-nat\r\n"
         "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" +
         std::string(soapAction) + "\"\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

std::optional<std::string_view> HttpHead::field(std::string_view name) const {
  for (const auto& [n, v] : fields) {
    if (equalsIgnoringCase(n, name))
      return std::string_view(v);
  }
  return std::nullopt;
}

Result<std::optional<HttpHead>> parseHttpHead(std::string_view text, std::size_t maxSize,
                                              bool endIsEnd) {
  std::size_t headEnd = text.find("\r\n\r\n");
  std::size_t size = headEnd == std::string_view::npos ? 0 : headEnd + 4;
  if (headEnd == std::string_view::npos) {
    if (text.size() > maxSize)
      return Error("http: head larger than " + std::to_string(maxSize) + " bytes");
    if (!endIsEnd)
      return std::optional<HttpHead>();
    headEnd = text.size();
    size = text.size();
  }
  if (headEnd > maxSize)
    return Error("http: head larger than " + std::to_string(maxSize) + " bytes");
  std::string_view head = text.substr(0, headEnd);

  // HTTP/1.x SP 3DIGIT [SP reason]
  const std::size_t firstEnd = std::min(head.find("\r\n"), head.size());
  const std::string_view statusLine = head.substr(0, firstEnd);
  if (statusLine.size() < 12 || statusLine.substr(0, 7) != "HTTP/1." || statusLine[8] != ' ')
    return Error("http: bad status line");
  const auto status = decimalNumber(statusLine.substr(9, 3), 999);
  if (!status || *status < 100 || (statusLine.size() > 12 && statusLine[12] != ' '))
    return Error("http: bad status code");
  HttpHead out;
  out.status = static_cast<int>(*status);
  out.size = size;

  std::size_t at = firstEnd + 2;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos)
      end = head.size();
    const std::string_view line = head.substr(at, end - at);
    at = end + 2;
    if (line.empty())
      break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
      return Error("http: header line without a name");
    if (out.fields.size() == kMaxHeadFields)
      return Error("http: more than " + std::to_string(kMaxHeadFields) + " header fields");
    out.fields.emplace_back(std::string(trim(line.substr(0, colon))),
                            std::string(trim(line.substr(colon + 1))));
  }
  return std::optional<HttpHead>(std::move(out));
}

Result<std::optional<HttpResponse>> parseHttpResponse(std::string_view received, bool closed,
                                                      const HttpLimits& limits) {
  auto head = parseHttpHead(received, limits.maxHead);
  if (!head)
    return head.error();
  if (!head->has_value()) {
    if (closed)
      return Error("http: connection closed inside the head");
    return std::optional<HttpResponse>();
  }
  const HttpHead& h = **head;
  const std::string_view rest = received.substr(h.size);
  HttpResponse out;
  out.status = h.status;

  if (const auto coding = h.field("Transfer-Encoding"); coding && hasToken(*coding, "chunked")) {
    auto body = dechunk(rest, limits.maxBody);
    if (!body)
      return body.error();
    if (!body->has_value()) {
      if (closed)
        return Error("http: connection closed inside a chunked body");
      return std::optional<HttpResponse>();
    }
    out.body = std::move(**body);
    return std::optional<HttpResponse>(std::move(out));
  }
  if (const auto lengthText = h.field("Content-Length")) {
    const auto length = decimalNumber(trim(*lengthText), limits.maxBody);
    if (!length)
      return Error("http: Content-Length is not a number up to " + std::to_string(limits.maxBody));
    if (rest.size() < *length) {
      if (closed)
        return Error("http: connection closed before the whole body");
      return std::optional<HttpResponse>();
    }
    out.body = std::string(rest.substr(0, *length));
    return std::optional<HttpResponse>(std::move(out));
  }
  if (rest.size() > limits.maxBody)
    return Error("http: body larger than " + std::to_string(limits.maxBody) + " bytes");
  if (!closed)
    return std::optional<HttpResponse>();
  out.body = std::string(rest);
  return std::optional<HttpResponse>(std::move(out));
}

}  // namespace zelvo
