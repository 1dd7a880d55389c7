#include "console/lifetime_command.h"

#include <string>

#include "console/console_output.h"
#include "console/lifetime_output.h"
#include "console/proxy_run.h"
#include "console/terminal.h"
#include "detect/lifetime/lifetime_run.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

// One line redrawn in place on standard error; cleared before anything else is printed.
class ProgressLine {
 public:
  explicit ProgressLine(bool shown) : shown_(shown) {}
  void show(const std::string& text) {
    if (!shown_)
      return;
    std::string padded = text;
    if (padded.size() < width_)
      padded.append(width_ - padded.size(), ' ');
    width_ = text.size();
    writeErrorText("\r" + padded);
  }
  // Two columns more: the terminal echoes Ctrl+C as "^C" after the line.
  void clear() {
    if (!shown_ || width_ == 0)
      return;
    writeErrorText("\r" + std::string(width_ + 2, ' ') + "\r");
    width_ = 0;
  }

 private:
  bool shown_;
  std::size_t width_ = 0;
};

}  // namespace

int runLifetimeCommand(const Arguments& args) {
  const Language language = outputLanguage(args);
  LifetimeOptions options;
  options.servers = args.run.servers;
  options.localAddress = args.run.localAddress;
  options.window = args.run.window;
  options.trace = args.run.trace;
  options.lookup = args.run.lookup;
  options.max = args.maxSeconds.value_or(kDefaultMaxSeconds);
  // Verbose output writes its own lines to stderr, which a redrawn line would garble.
  ProgressLine progress(errorIsTerminal() && !args.verbose);
  options.progress = [&](const LifetimeProgress& p) {
    progress.show(lifetimeProgressLine(p, language));
  };
  options.stopRequested = stopRequested;
  watchForStop();
  if (!args.json)
    writeOutputLine(say(
        Message(MessageId::ConsoleLifetimeStart, {std::to_string(static_cast<int>(options.max))}),
        language));
  const LifetimeRun run = runLifetime(options);
  progress.clear();
  if (args.json) {
    writeOutputLine(withProxyMember(lifetimeJson(run, language), args.throughProxy));
  } else {
    for (const std::string& line : lifetimeText(run, language))
      writeOutputLine(line);
  }
  stopHandled();
  if (run.result.partial)
    return kExitInterrupted;
  if (run.failure)
    return exitCodeFor(run.failure->outcome);
  return run.result.measured ? kExitVerdict : kExitNoServer;
}

}  // namespace zelvo
