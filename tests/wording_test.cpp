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

TEST(Wording, EveryMessageIsWordedAlikeInEveryLanguage) {
  for (int i = 0; i < static_cast<int>(MessageId::End); ++i) {
    const auto id = static_cast<MessageId>(i);
    const std::string en = wording::english(id);
    const std::string zh = wording::chinese(id);
    const std::string hant = wording::traditionalChinese(id);
    SCOPED_TRACE("message " + std::to_string(i) + ": " + en);
    EXPECT_FALSE(en.empty());
    EXPECT_FALSE(zh.empty());
    EXPECT_FALSE(hant.empty());
    EXPECT_EQ(placeholders(en), placeholders(zh));
    EXPECT_EQ(placeholders(en), placeholders(hant));
    EXPECT_FALSE(hasCjk(en));
  }
}

// The Chinese table is split so that the window links only its half: each message is worded in
// exactly one half, so no message is dropped by the split or worded twice, two ways.
TEST(Wording, EachChineseMessageIsInExactlyOneHalf) {
  for (int i = 0; i < static_cast<int>(MessageId::End); ++i) {
    const auto id = static_cast<MessageId>(i);
    SCOPED_TRACE("message " + std::to_string(i) + ": " + wording::english(id));
    EXPECT_NE(wording::chineseConsoleOnly(id) == nullptr, wording::chineseShared(id) == nullptr);
  }
  EXPECT_STREQ(wording::windowChinese(MessageId::ClassicStart),
               wording::chinese(MessageId::ClassicStart));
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

// As gettext chooses: LANGUAGE's list first, unless the locale is C; then the first locale
// variable set. Taiwan, Hong Kong and Macau read Traditional Chinese.
TEST(Language, LanguageThenTheFirstLocaleVariableSetDecides) {
  const Language en = Language::English, zh = Language::Chinese,
                 hant = Language::TraditionalChinese;
  struct Row {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  };
  const Row rows[] = {
      {nullptr, nullptr, nullptr, nullptr, en},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", zh},
      {nullptr, nullptr, nullptr, "zh_TW", hant},
      {nullptr, nullptr, nullptr, "zh_HK.UTF-8", hant},
      {nullptr, nullptr, nullptr, "zh_MO", hant},
      {nullptr, nullptr, nullptr, "zh_SG.UTF-8", zh},
      {"", "", "", "zh_CN.UTF-8", zh},  // set but empty counts as not set
      {nullptr, "C", nullptr, "zh_CN.UTF-8", en},
      {nullptr, nullptr, "en_US.UTF-8", "zh_CN.UTF-8", en},
      {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", nullptr, zh},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", en},
      {nullptr, nullptr, nullptr, "z", en},
      {"zh_TW:zh_CN", nullptr, nullptr, "en_US.UTF-8", hant},
      {"fr:de:zh_CN", nullptr, nullptr, "en_US.UTF-8", zh},  // the first with a table
      {"fr", nullptr, nullptr, "zh_CN.UTF-8", zh},           // none has one: the locale's
      {"en", nullptr, nullptr, "zh_CN.UTF-8", en},
      {"zh_CN", nullptr, nullptr, nullptr, en},  // no locale is the C locale
      {"zh_CN", "C", nullptr, "zh_CN.UTF-8", en},
      {"zh_CN", nullptr, nullptr, "C.UTF-8", en},
      {"zh_CN", nullptr, nullptr, "POSIX", en},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(languageFromLocale(r.language, r.lcAll, r.lcMessages, r.lang), r.expected)
        << (r.language ? r.language : "-") << " " << (r.lcAll ? r.lcAll : "-") << " "
        << (r.lcMessages ? r.lcMessages : "-") << " " << (r.lang ? r.lang : "-");
  }
  const std::pair<const char*, std::optional<Language>> names[] = {
      {"zh", zh},           {"en", en},
      {"ZH", zh},           {"zh-Hant", hant},
      {"zh_Hant", hant},    {"zh-TW", hant},
      {"zh-Hans", zh},      {"zh-Hant-HK", hant},
      {"fr", std::nullopt}, {"zhx", std::nullopt},
      {"", std::nullopt},   {"zh_TWX", zh},
  };
  for (const auto& [name, expected] : names)
    EXPECT_EQ(parseLanguage(name), expected) << name;
}

}  // namespace
}  // namespace zelvo
