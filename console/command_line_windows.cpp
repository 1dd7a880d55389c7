#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "console/command_line.h"
#include "detect/base/text_utf16.h"

namespace zelvo {

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr)
    return args;
  for (int i = 1; i < count; ++i)
    args.push_back(toUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace zelvo
