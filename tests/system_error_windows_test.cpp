#include <gtest/gtest.h>

#include "detect/base/system_error.h"

namespace zelvo {
namespace {

bool endsWithLineBreak(const std::string& s) {
  return !s.empty() && (s.back() == '\n' || s.back() == '\r');
}

TEST(SystemErrorText, UsesTheSystemsWordsWithoutTheLineBreak) {
  const std::string denied = systemErrorText(5);  // ERROR_ACCESS_DENIED, known everywhere
  EXPECT_FALSE(denied.empty());
  EXPECT_FALSE(endsWithLineBreak(denied)) << denied;
  EXPECT_EQ(denied.find("winapi error"), std::string::npos) << denied;
}

TEST(SystemErrorText, FallsBackToTheNumberWhenTheSystemHasNoText) {
  EXPECT_EQ(systemErrorText(0x2FFFFFFF), "winapi error #805306367");
  // Winsock codes that Wine has no text for (Windows has): either way, one clean line.
  for (int code : {10040, 10060, 10048, 10054}) {
    const std::string text = systemErrorText(code);
    EXPECT_FALSE(endsWithLineBreak(text)) << code;
    if (text.rfind("winapi error #", 0) == 0) {
      EXPECT_EQ(text, "winapi error #" + std::to_string(code));
    }
  }
}

}  // namespace
}  // namespace zelvo
