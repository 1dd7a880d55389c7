#include "detect/base/proxy_url.h"

#include <cctype>

#include "detect/base/host_port.h"

namespace zelvo {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// A login part as URLs carry it, %XX decoded; none for a broken escape.
std::optional<std::string> decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
      return std::nullopt;
    out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
    i += 2;
  }
  return out;
}

// A login part as a URL must carry it: what is not a letter, a digit or one of "-._~" escaped, so
// that a name holding ':' or '@' reads back as the same name.
std::string encoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(hex[u >> 4]);
      out.push_back(hex[u & 0xf]);
    }
  }
  return out;
}

ProxyUrlReading problem(ProxyUrlProblem what) {
  ProxyUrlReading r;
  r.problem = what;
  return r;
}

// "USER[:PASS]" into the url; false for a part that cannot be a login.
bool takeLogin(std::string_view login, ProxyUrl& url) {
  const std::size_t colon = login.find(':');
  const auto user = decoded(login.substr(0, colon));
  const auto password =
      decoded(colon == std::string_view::npos ? std::string_view() : login.substr(colon + 1));
  if (!user || !password || user->empty() || user->size() > 255 || password->size() > 255)
    return false;
  url.user = *user;
  url.password = *password;
  return true;
}

}  // namespace

std::string ProxyUrl::hostPort() const {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string ProxyUrl::shown() const {
  return std::string(proxyResolves ? "socks5h://" : "socks5://") +
         (user ? encoded(*user) + "@" : "") + hostPort();
}

ProxyUrlReading parseProxyUrl(std::string_view text) {
  const std::size_t scheme = text.find("://");
  if (scheme == std::string_view::npos)
    return problem(ProxyUrlProblem::Form);
  const std::string name = lower(text.substr(0, scheme));
  if (name != "socks5" && name != "socks5h")
    return problem(ProxyUrlProblem::NotSocks);
  ProxyUrl url;
  url.proxyResolves = name == "socks5h";
  std::string_view rest = text.substr(scheme + 3);
  if (!rest.empty() && rest.back() == '/')
    rest.remove_suffix(1);
  const std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    if (!takeLogin(rest.substr(0, at), url))
      return problem(ProxyUrlProblem::Form);
    rest = rest.substr(at + 1);
  }
  // A port must be named: a proxy has no one port everyone agrees on.
  const auto split = splitHostPort(rest);
  if (!split || split->host.empty() || split->port == 0 ||
      rest.find_first_of("/?#") != std::string_view::npos)
    return problem(ProxyUrlProblem::Form);
  url.host = split->host;
  url.port = split->port;
  ProxyUrlReading r;
  r.url = std::move(url);
  return r;
}

namespace {

// Whether `text` can be a URL's scheme: a letter, then letters, digits, '+', '-' or '.'.
bool isSchemeName(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
    return false;
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

}  // namespace

std::string redactedProxyText(std::string_view text) {
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos)
    return std::string(text);
  // A "://" after the login, or one not ending a scheme's name, is no scheme: the login then
  // starts the text.
  const std::size_t scheme = text.find("://");
  const bool schemed =
      scheme != std::string_view::npos && scheme < at && isSchemeName(text.substr(0, scheme));
  const std::size_t from = schemed ? scheme + 3 : 0;
  const std::size_t colon = text.find(':', from);
  if (colon == std::string_view::npos || colon > at)
    return std::string(text);
  return std::string(text.substr(0, colon)) + ":***" + std::string(text.substr(at));
}

}  // namespace zelvo
