// Hand-made STUN datagrams for tests, including malformed ones the production encoder cannot make.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/stun/stun_message.h"

namespace zelvo::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// One attribute: type, length, value, zero padding to a multiple of 4.
inline Bytes attribute(std::uint16_t type, const Bytes& value) {
  Bytes b;
  put16(b, type);
  put16(b, static_cast<std::uint16_t>(value.size()));
  b.insert(b.end(), value.begin(), value.end());
  while (b.size() % 4 != 0)
    b.push_back(0);
  return b;
}

// A message whose length field counts exactly the attributes given.
inline Bytes message(std::uint16_t type, const TransactionId& id,
                     std::initializer_list<Bytes> attributes = {}) {
  Bytes body;
  for (const Bytes& a : attributes)
    body.insert(body.end(), a.begin(), a.end());
  Bytes b;
  put16(b, type);
  put16(b, static_cast<std::uint16_t>(body.size()));
  put16(b, 0x2112);
  put16(b, 0xA442);
  b.insert(b.end(), id.begin(), id.end());
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The value of a MAPPED-ADDRESS for `endpoint`.
inline Bytes mappedValue(const Endpoint& endpoint) {
  Bytes v;
  put16(v, endpoint.address.isV4() ? 0x0001 : 0x0002);
  put16(v, endpoint.port);
  // Byte by byte: GCC 12 misreads a range insert after push_back as an overflow.
  for (std::uint8_t byte : endpoint.address.bytes())
    v.push_back(byte);
  return v;
}

// The value of an XOR-MAPPED-ADDRESS for `endpoint` in a message with transaction ID `id`.
inline Bytes xorMappedValue(const Endpoint& endpoint, const TransactionId& id) {
  Bytes v = mappedValue(endpoint);
  const std::uint8_t cookie[4] = {0x21, 0x12, 0xA4, 0x42};
  v[2] ^= cookie[0];
  v[3] ^= cookie[1];
  for (std::size_t i = 4; i < v.size(); ++i) {
    const std::size_t k = i - 4;
    v[i] ^= k < 4 ? cookie[k] : id[k - 4];
  }
  return v;
}

inline Endpoint endpointOf(std::initializer_list<std::uint8_t> v4, std::uint16_t port) {
  std::array<std::uint8_t, 4> b{};
  std::copy(v4.begin(), v4.end(), b.begin());
  return Endpoint{IpAddress::v4(b), port};
}

}  // namespace zelvo::test
