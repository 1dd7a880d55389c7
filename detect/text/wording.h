// The words for every message, one table per language (wording_en.cpp, wording_zh.cpp,
// wording_zh_hant.cpp). Chinese
// keeps the English technical names (STUN, NAT, UPnP...) as people who use them read them.
#pragma once

#include <string>

#include "detect/base/message.h"

namespace zelvo {

// The message's words in `language`, its arguments put in place of {0}, {1}...; an argument that
// is a message is worded in the same language.
std::string say(const Message& message, Language language);

// One language's table (wording::english, wording::chinese...).
using WordingTable = const char* (*)(MessageId);

// The same from one table, for a program that speaks only its language: the window links this
// one (say.cpp) and so links no other language's table.
std::string say(const Message& message, WordingTable table);

// The table entry itself, placeholders and all.
const char* wordingOf(MessageId id, Language language);

namespace wording {
const char* english(MessageId id);
const char* chinese(MessageId id);
// Chinese in two halves, each nullptr for the other's messages: the console's own modes, and the
// rest. The window's table is the second alone ("" for the first's), so it links no console words.
const char* chineseConsoleOnly(MessageId id);
const char* chineseShared(MessageId id);
const char* windowChinese(MessageId id);
const char* traditionalChinese(MessageId id);
}  // namespace wording

}  // namespace zelvo
