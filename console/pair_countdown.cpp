#include "console/pair_countdown.h"

#include "console/console_output.h"
#include "detect/text/wording.h"

namespace zelvo {

bool countdownShown(bool errorIsTerminal, bool verbose, bool quiet) {
  return errorIsTerminal && !verbose && !quiet;
}

std::optional<CountdownStep> countdownStep(std::chrono::nanoseconds left) {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(left);
  if (seconds.count() <= 0)
    return std::nullopt;
  // The next whole second, so the figure steps in time with the clock.
  return CountdownStep{seconds.count(), seconds - std::chrono::seconds(1)};
}

std::string countdownRedraw(const std::string& text, std::size_t previousWidth) {
  std::string line = "\r" + text;
  if (text.size() < previousWidth)
    line.append(previousWidth - text.size(), ' ');
  return line;
}

std::string countdownClear(std::size_t width) {
  if (width == 0)
    return std::string();
  return "\r" + std::string(width, ' ') + "\r";
}

Countdown::Countdown(bool shown, std::chrono::nanoseconds window, Language language)
    : end_(Clock::now() + window), language_(language) {
  if (!shown)
    return;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto step = countdownStep(end_ - Clock::now());
      if (!step)
        return;
      draw(step->secondsLeft);
      if (stop_.wait_until(lock, end_ - step->changesAtLeft, [this] { return stopping_; }))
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
    writeErrorText(countdownClear(width_));
}

void Countdown::draw(long long secondsLeft) {
  const std::string text =
      say(Message(MessageId::PairCountdown, {std::to_string(secondsLeft)}), language_);
  writeErrorText(countdownRedraw(text, width_));
  width_ = text.size();
}

}  // namespace zelvo
