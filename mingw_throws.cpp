// Linked into the window, zelvo-nat.exe, alone. libstdc++ throws its own errors (a vector past its
// maximum size, a lock the system refuses...) from these functions, and with them come its
// exception classes, which keep their text in a second std::string implementation: together a
// quarter of the window's size. Nothing in the window catches what the library throws (a thread
// that does not start is an error handed back, detect/base/detached_thread.h), so every such
// throw would end in std::terminate, whose handler aborts (terminate_handler.cpp); aborting here
// ends the program the same way. The console program does catch std::system_error and keeps the
// library's own.
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace std {
void __throw_bad_exception() {
  std::abort();
}
void __throw_bad_alloc() {
  std::abort();
}
void __throw_bad_array_new_length() {
  std::abort();
}
void __throw_bad_cast() {
  std::abort();
}
void __throw_bad_typeid() {
  std::abort();
}
void __throw_logic_error(const char*) {
  std::abort();
}
void __throw_domain_error(const char*) {
  std::abort();
}
void __throw_invalid_argument(const char*) {
  std::abort();
}
void __throw_length_error(const char*) {
  std::abort();
}
void __throw_out_of_range(const char*) {
  std::abort();
}
void __throw_out_of_range_fmt(const char*, ...) {
  std::abort();
}
void __throw_runtime_error(const char*) {
  std::abort();
}
void __throw_range_error(const char*) {
  std::abort();
}
void __throw_overflow_error(const char*) {
  std::abort();
}
void __throw_underflow_error(const char*) {
  std::abort();
}
void __throw_system_error(int) {
  std::abort();
}
void __throw_bad_function_call() {
  std::abort();
}
}  // namespace std
