// The program keeps its text in UTF-8; Windows speaks UTF-16 (window text, console output, system
// messages). Windows builds only.
#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// Invalid UTF-8 comes out as U+FFFD rather than being dropped, so a bad byte shows where it was.
std::wstring toUtf16(std::string_view utf8);

// The reverse, for text the system hands back.
std::string toUtf8(std::wstring_view utf16);

}  // namespace zelvo
