#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "detect/base/decimal.h"

namespace zelvo {
namespace {

TEST(DecimalNumber, ReadsDigitsAloneUpToItsBound) {
  constexpr std::uint64_t kMax64 = UINT64_MAX;
  struct Case {
    std::string text;
    std::uint64_t max;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", 10, 0},
      {"65535", 65535, 65535},
      {"65536", 65535, std::nullopt},
      {"00000000000000000000000080", 65535, 80},  // zeros are no number's overflow
      {"7", 5, std::nullopt},                     // one digit past a bound below ten
      {"18446744073709551615", kMax64, kMax64},
      {"18446744073709551616", kMax64, std::nullopt},  // wraps to 0 if read carelessly
      {"99999999999999999999", kMax64, std::nullopt},
      {std::string(1000, '9'), kMax64, std::nullopt},
      {"", 10, std::nullopt},
      {"+1", 10, std::nullopt},
      {"-1", 10, std::nullopt},
      {" 1", 10, std::nullopt},
      {"1 ", 10, std::nullopt},
      {"1.0", 10, std::nullopt},
      {"0x1", 10, std::nullopt},
      {"\xd9\xa1", 10, std::nullopt},  // an Arabic-Indic one
  };
  for (const Case& c : cases)
    EXPECT_EQ(decimalNumber(c.text, c.max), c.value) << '"' << c.text << "\" up to " << c.max;
}

}  // namespace
}  // namespace zelvo
