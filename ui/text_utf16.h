// The program keeps its text in UTF-8; the window system takes UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::ui {

// Invalid UTF-8 comes out as U+FFFD rather than being dropped, so a bad byte shows where it was.
std::wstring toUtf16(std::string_view utf8);

// The reverse, for reading text back out of a window.
std::string toUtf8(std::wstring_view utf16);

}  // namespace zelvo::ui
