// Both tables word every message, name the same values, and English never shows CJK text.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/language.h"
#include "detect/text/wording.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

std::multiset<std::string> placeholders(const std::string& pattern) {
  std::multiset<std::string> found;
  for (std::size_t i = 0; i + 2 < pattern.size(); ++i) {
    if (pattern[i] == '{' && pattern[i + 1] >= '0' && pattern[i + 1] <= '9' &&
        pattern[i + 2] == '}')
      found.insert(pattern.substr(i, 3));
  }
  return found;
}

using test::hasCjk;

TEST(Wording, EveryMessageIsWordedAlikeInBothLanguages) {
  for (int i = 0; i < static_cast<int>(MessageId::End); ++i) {
    const auto id = static_cast<MessageId>(i);
    const std::string en = wording::english(id);
    const std::string zh = wording::chinese(id);
    SCOPED_TRACE("message " + std::to_string(i) + ": " + en);
    EXPECT_FALSE(en.empty());
    EXPECT_FALSE(zh.empty());
    EXPECT_EQ(placeholders(en), placeholders(zh));
    EXPECT_FALSE(hasCjk(en));
  }
}

TEST(Wording, ArgumentsTakeTheirPlacesAndNestedMessagesSpeakTheSameLanguage) {
  // A message with no placeholders keeps stray braces as they are.
  EXPECT_EQ(say(Message(MessageId::ConsoleCheckServersStart), Language::English),
            wording::english(MessageId::ConsoleCheckServersStart));
  EXPECT_TRUE(hasCjk(say(Message(MessageId::ConsoleReportStart), Language::Chinese)));
  EXPECT_EQ(say(Message(MessageId::ConsoleTryHelp, {"zelvo-nat"}), Language::English),
            "Try 'zelvo-nat --help' for more information.");
  // A nested message is worded in the outer one's language.
  const Message nested(MessageId::ConsoleTryHelp, {Message(MessageId::ConsoleCheckServersStart)});
  EXPECT_EQ(say(nested, Language::Chinese),
            "请运行 '🔎 正在检查 STUN 服务器 (check servers)... --help' 查看用法。");
  // Missing arguments leave nothing behind; a brace that is no placeholder stays.
  EXPECT_EQ(say(Message(MessageId::ConsoleTryHelp), Language::English),
            "Try ' --help' for more information.");
  EXPECT_TRUE(hasCjk("检测"));
  EXPECT_FALSE(hasCjk("🚀 → ✓ ❌ ══"));
}

TEST(Language, TheFirstLocaleVariableSetDecides) {
  struct Row {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  };
  const Row rows[] = {
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
      {nullptr, nullptr, "zh_TW", Language::Chinese},
      {"", "", "zh_CN.UTF-8", Language::Chinese},  // set but empty counts as not set
      {"C", nullptr, "zh_CN.UTF-8", Language::English},
      {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", Language::English},
      {"zh_CN.UTF-8", "en_US.UTF-8", nullptr, Language::Chinese},
      {nullptr, nullptr, "de_DE.UTF-8", Language::English},
      {nullptr, nullptr, "z", Language::English},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(languageFromLocale(r.lcAll, r.lcMessages, r.lang), r.expected)
        << (r.lcAll ? r.lcAll : "-") << " " << (r.lcMessages ? r.lcMessages : "-") << " "
        << (r.lang ? r.lang : "-");
  }
  EXPECT_EQ(parseLanguage("zh"), Language::Chinese);
  EXPECT_EQ(parseLanguage("en"), Language::English);
  EXPECT_EQ(parseLanguage("fr"), std::nullopt);
  EXPECT_EQ(parseLanguage("ZH"), std::nullopt);
}

}  // namespace
}  // namespace zelvo
