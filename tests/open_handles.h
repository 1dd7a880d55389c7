// How many descriptors (POSIX) or kernel handles (Windows) the process holds, for tests that check
// that sockets are closed on every way out. One implementation file per platform.
#pragma once

#include <cstddef>

namespace zelvo::test {

std::size_t openHandleCount();

}  // namespace zelvo::test
