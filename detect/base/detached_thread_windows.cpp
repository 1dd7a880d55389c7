#include <windows.h>
// _beginthreadex rather than CreateThread: the C runtime's per-thread state is set up for it.
#include <process.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "detect/base/detached_thread.h"
#include "detect/base/system_error.h"

namespace zelvo {

namespace {

unsigned __stdcall runWork(void* argument) {
  const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
  (*work)();
  return 0;
}

}  // namespace

Error startDetachedThread(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  const std::uintptr_t handle = _beginthreadex(nullptr, 0, runWork, owned.get(), 0, nullptr);
  if (handle == 0)
    return Error(systemErrorText(static_cast<int>(_doserrno)));
  // The thread owns its work now; closing the handle does not stop it.
  owned.release();
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return Error();
}

}  // namespace zelvo
