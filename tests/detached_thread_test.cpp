// A detached thread: its work runs beside the caller, who is not kept waiting, and what the work
// holds is let go once it has run, since nobody joins the thread to free it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "detect/base/detached_thread.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// What the test and the work share: the work waits until the test lets it go, then says it ran.
struct Handshake {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool ran = false;
  std::thread::id ranOn;
};

TEST(DetachedThread, RunsTheWorkBesideTheCallerWhoDoesNotWaitForIt) {
  auto shared = std::make_shared<Handshake>();
  const Error error = startDetachedThread([shared] {
    std::unique_lock lock(shared->mutex);
    shared->changed.wait(lock, [&] { return shared->released; });
    shared->ran = true;
    shared->ranOn = std::this_thread::get_id();
    shared->changed.notify_all();
  });
  // The work is still held back here: returning at all shows the caller was not kept waiting.
  ASSERT_FALSE(error.failed()) << error.message();

  std::unique_lock lock(shared->mutex);
  EXPECT_FALSE(shared->ran);
  shared->released = true;
  shared->changed.notify_all();
  ASSERT_TRUE(shared->changed.wait_for(lock, 20s, [&] { return shared->ran; }));
  EXPECT_NE(shared->ranOn, std::this_thread::get_id());
}

TEST(DetachedThread, LetsGoOfWhatTheWorkHoldsOnceItHasRun) {
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = held;
  const Error error = startDetachedThread([held] { ++*held; });
  held.reset();
  ASSERT_FALSE(error.failed()) << error.message();
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!watch.expired() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(watch.expired()) << "the work's captures outlived it";
}

}  // namespace
}  // namespace zelvo
