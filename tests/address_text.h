// An address written as the tests' tables write it, IPv4 or IPv6 alike, read without a resolver.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "detect/base/endpoint.h"
#include "detect/net/name_resolution.h"

namespace zelvo::test {

inline IpAddress ip(const std::string& text) {
  auto e =
      numericUdpEndpoint((text.find(':') != std::string::npos ? "[" + text + "]" : text) + ":1");
  EXPECT_TRUE(e.has_value()) << text;
  return e ? e->address : IpAddress();
}

}  // namespace zelvo::test
