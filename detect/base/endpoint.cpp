#include "detect/base/endpoint.h"

#include <algorithm>
#include <charconv>

namespace zelvo {

namespace {

constexpr std::array<std::uint8_t, 12> kV4MappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// std::to_chars rather than printf: on Windows, printf drags a whole formatting engine into the
// statically linked programs.
void appendNumber(std::string& text, unsigned value, int base) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  text.append(digits, end);
}

std::string dottedDecimal(const std::uint8_t* b) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0)
      text += '.';
    appendNumber(text, b[i], 10);
  }
  return text;
}

// RFC 5952 section 4: lower-case hex without leading zeros, and the longest run of two or more
// zero groups (the first one on a tie) written as "::".
std::string rfc5952(const std::array<std::uint8_t, 16>& b) {
  std::array<unsigned, 8> groups{};
  for (std::size_t i = 0; i < 8; ++i)
    groups[i] = (b[2 * i] << 8) | b[2 * i + 1];

  int bestStart = -1;
  int bestLength = 1;  // a single zero group is never compressed
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0)
      ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }

  std::string text;
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      text += "::";
      i += bestLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != ':')
      text += ':';
    appendNumber(text, groups[i], 16);
  }
  return text;
}

}  // namespace

IpAddress IpAddress::v4(std::array<std::uint8_t, 4> bytes) {
  IpAddress a;
  std::copy(bytes.begin(), bytes.end(), a.bytes_.begin());
  a.size_ = 4;
  return a;
}

IpAddress IpAddress::v6(std::array<std::uint8_t, 16> bytes) {
  IpAddress a;
  a.bytes_ = bytes;
  a.size_ = 16;
  return a;
}

bool IpAddress::isV4Mapped() const {
  return size_ == 16 && std::equal(kV4MappedPrefix.begin(), kV4MappedPrefix.end(), bytes_.begin());
}

IpAddress IpAddress::unmapped() const {
  if (!isV4Mapped())
    return *this;
  return v4({bytes_[12], bytes_[13], bytes_[14], bytes_[15]});
}

IpAddress IpAddress::mapped() const {
  if (size_ == 16)
    return *this;
  std::array<std::uint8_t, 16> b{};
  std::copy(kV4MappedPrefix.begin(), kV4MappedPrefix.end(), b.begin());
  std::copy(bytes_.begin(), bytes_.begin() + 4, b.begin() + 12);
  return v6(b);
}

bool IpAddress::isUnspecified() const {
  return std::all_of(bytes_.begin(), bytes_.begin() + size_, [](std::uint8_t b) { return b == 0; });
}

std::string IpAddress::text() const {
  if (size_ == 4)
    return dottedDecimal(bytes_.data());
  if (isV4Mapped())
    return dottedDecimal(bytes_.data() + 12);
  return rfc5952(bytes_);
}

bool operator==(const IpAddress& a, const IpAddress& b) {
  return a.text() == b.text();
}

std::string Endpoint::text() const {
  const IpAddress plain = address.unmapped();
  const std::string host = plain.isV4() ? plain.text() : "[" + plain.text() + "]";
  return host + ":" + std::to_string(port);
}

bool operator==(const Endpoint& a, const Endpoint& b) {
  return a.address == b.address && a.port == b.port;
}

}  // namespace zelvo
