#include "detect/net/name_resolution.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "detect/base/detached_thread.h"
#include "detect/base/host_port.h"

namespace zelvo {

namespace {

// What the caller and the lookup threads share. Each thread holds its own reference, so a lookup
// that answers after the caller has gone writes into memory that is still alive, and the last one
// to finish frees it.
struct Answers {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::optional<Result<Endpoint>>> byIndex;
  std::size_t count = 0;
};

std::string hostOf(const std::string& hostPort) {
  auto split = splitHostPort(hostPort);
  return split ? split->host : hostPort;
}

}  // namespace

std::vector<NameResolution> resolveNames(const std::vector<std::string>& names, Deadline deadline,
                                         const NameLookup& lookup) {
  auto answers = std::make_shared<Answers>();
  answers->byIndex.resize(names.size());
  std::vector<NameResolution> resolved(names.size());
  std::vector<bool> running(names.size(), false);
  std::size_t started = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    resolved[i].name = names[i];
    // An address needs no lookup, so no busy or silent resolver can make it time out.
    if (auto literal = numericUdpEndpoint(names[i])) {
      resolved[i].endpoint = *literal;
      continue;
    }
    const Error noThread = startDetachedThread([answers, lookup, name = names[i], i] {
      Result<Endpoint> answer = lookup(name);
      const std::lock_guard lock(answers->mutex);
      answers->byIndex[i] = std::move(answer);
      ++answers->count;
      answers->arrived.notify_all();
    });
    if (noThread) {
      // Looking it up here instead could block past the deadline.
      resolved[i].endpoint = Error("lookup " + hostOf(names[i]) + ": no thread to look it up on (" +
                                   noThread.message() + ")");
      continue;
    }
    running[i] = true;
    ++started;
  }

  std::unique_lock lock(answers->mutex);
  answers->arrived.wait_until(lock, deadline, [&] { return answers->count == started; });
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (answers->byIndex[i]) {
      resolved[i].endpoint = *answers->byIndex[i];
    } else if (running[i]) {
      resolved[i].endpoint =
          Error("lookup " + hostOf(names[i]) + ": name resolution timed out", ErrorKind::TimedOut);
    }
  }
  return resolved;
}

}  // namespace zelvo
