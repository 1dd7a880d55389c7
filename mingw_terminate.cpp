// Linked into the statically built Windows programs only. libstdc++'s verbose terminate handler
// prints the uncaught exception's demangled type name, and with it come the demangler and MinGW's
// whole printf engine: a third of the program's size. Nothing in these programs lets an exception
// escape, so a plain abort serves; defining the handler here keeps the library's out of the link.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx
