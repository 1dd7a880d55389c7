// A thread nobody waits for. Name resolution leaves a lookup that outlives its deadline running on
// one, and the window runs each detection on one. It hands back an error where std::thread would
// throw, so the window, which lets the standard library abort instead of throwing
// (mingw_throws.cpp), still learns that no thread started.
#pragma once

#include <functional>

#include "detect/base/result.h"

namespace zelvo {

// Starts `work` on a thread of its own and returns at once; the thread ends when `work` returns.
// If no thread could be started, `work` never runs and the error says why.
Error startDetachedThread(std::function<void()> work);

}  // namespace zelvo
