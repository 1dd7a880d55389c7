// The console program's own name and its arguments, as each platform hands them over.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

// "zelvo-nat" on Linux; "zelvo-nat-cli" on Windows, where zelvo-nat.exe is the window.
const char* programName();

// The arguments after the program's name, in UTF-8. Windows passes main() its arguments in the
// ANSI code page, which cannot hold every name a user types, so they are read as UTF-16 there.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace zelvo
