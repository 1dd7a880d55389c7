#include <system_error>
#include <thread>

#include "detect/base/detached_thread.h"

namespace zelvo {

Error startDetachedThread(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error& e) {
    return Error(e.what());
  }
  return Error();
}

}  // namespace zelvo
