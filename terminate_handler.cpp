// Linked into every program that carries libstdc++ inside it: the Windows ones, and the Linux
// console's release build. libstdc++'s verbose terminate handler prints the uncaught exception's
// demangled type name, and with it come the demangler (60 KB) and, on Windows, MinGW's whole
// printf engine: a third of the program's size there. Nothing in these programs lets an exception
// escape, so a plain abort serves; defining the handler here keeps the library's out of the link.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx
