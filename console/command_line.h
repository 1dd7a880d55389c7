// The console program's arguments, as each platform hands them over.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

// The arguments after the program's name, in UTF-8. Windows passes main() its arguments in the
// ANSI code page, which cannot hold every name a user types, so they are read as UTF-16 there.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace zelvo
