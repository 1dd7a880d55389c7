#include "console/pair_countdown.h"

#include "console/console_output.h"
#include "detect/text/wording.h"

namespace zelvo {

Countdown::Countdown(bool shown, std::chrono::nanoseconds window, Language language)
    : end_(Clock::now() + window), language_(language) {
  if (!shown)
    return;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::seconds>(end_ - Clock::now());
      if (left.count() <= 0)
        return;
      draw(left.count());
      // The next whole second, so the figure steps in time with the clock.
      const Deadline next = end_ - (left - std::chrono::seconds(1));
      if (stop_.wait_until(lock, next, [this] { return stopping_; }))
        return;
    }
  });
}

Countdown::~Countdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (thread_.joinable())
    thread_.join();
  if (width_ > 0)
    writeErrorText("\r" + std::string(width_, ' ') + "\r");
}

void Countdown::draw(long long secondsLeft) {
  std::string text =
      say(Message(MessageId::PairCountdown, {std::to_string(secondsLeft)}), language_);
  const std::size_t width = text.size();
  if (text.size() < width_)
    text.append(width_ - text.size(), ' ');
  width_ = width;
  writeErrorText("\r" + text);
}

}  // namespace zelvo
