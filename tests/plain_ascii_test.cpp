// The console's text where the locale is not UTF-8.
#include <gtest/gtest.h>

#include "console/plain_ascii.h"
#include "detect/text/wording.h"

namespace zelvo {
namespace {

TEST(PlainAscii, TheLocaleOrItsNameSaysWhetherUtf8Shows) {
  struct Row {
    const char* locale;
    const char* codeset;  // null: the locale is not installed
    bool utf8;
  };
  const Row rows[] = {
      {nullptr, "ANSI_X3.4-1968", false},
      {"C", "ANSI_X3.4-1968", false},
      {"POSIX", "ANSI_X3.4-1968", false},
      {"C.UTF-8", "UTF-8", true},
      {"en_US.utf8", "UTF-8", true},
      {"zh_CN.GB18030", "GB18030", false},
      {"de_DE@euro", "ISO-8859-15", false},
      {"zh_CN.UTF-8", nullptr, true},
      {"zh_CN", nullptr, false},
      {nullptr, nullptr, false},
      {"en_US.UTF-8", "", true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(utf8Locale(r.locale, r.codeset), r.utf8)
        << (r.locale ? r.locale : "-") << " " << (r.codeset ? r.codeset : "-");
    // Where the name alone settles it (the locale is then not loaded), it says the same.
    if (const std::optional<bool> said = utf8FromLocaleName(r.locale)) {
      EXPECT_EQ(*said, r.utf8) << (r.locale ? r.locale : "-");
    }
  }
  for (const char* unsettled : {"zh_CN.GB18030", "de_DE@euro", "zh_CN", "en_US"})
    EXPECT_EQ(utf8FromLocaleName(unsettled), std::nullopt) << unsettled;
}

// The words stay; only what a C locale's terminal would garble is replaced.
TEST(PlainAscii, ReplacesThePictographsAndPunctuationOnly) {
  const std::pair<std::string, std::string> rows[] = {
      {"🚀 Starting", "Starting"},
      {"✓ Primary server: a:1", "[ok] Primary server: a:1"},
      {"❌ no server", "[!] no server"},
      {"✗ b: unreachable", "[x] b: unreachable"},
      {"a → b … c — d", "a -> b ... c - d"},
      {"plain text, 100% ASCII", "plain text, 100% ASCII"},
      {"检测", "检测"},  // not punctuation: a Chinese run chose its words
  };
  for (const auto& [in, out] : rows)
    EXPECT_EQ(plainAscii(in), out) << in;
  // Every English message comes out as ASCII.
  for (int i = 0; i < static_cast<int>(MessageId::End); ++i) {
    const std::string ascii = plainAscii(wording::english(static_cast<MessageId>(i)));
    for (char c : ascii)
      EXPECT_LT(static_cast<unsigned char>(c), 0x80) << ascii;
  }
}

}  // namespace
}  // namespace zelvo
