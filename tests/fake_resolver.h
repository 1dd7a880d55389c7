// A name lookup whose answers a test controls: each name answers what the test set, when the test
// lets it, on whatever thread asks. The state lives as long as the last lookup holding it, as a
// lookup left running past its deadline must.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "detect/net/name_resolution.h"
#include "detect/net/reachability.h"

namespace zelvo::test {

class FakeResolver {
 public:
  // `name` answers `answer` once released; a name never set fails at once.
  void set(const std::string& name, Result<Endpoint> answer, bool released = true) {
    if (answer)
      setAll(name, std::vector<Endpoint>{*answer}, released);
    else
      setAll(name, answer.error(), released);
  }
  // `name` answers these addresses, in this order.
  void setAll(const std::string& name, Result<std::vector<Endpoint>> answer, bool released = true) {
    const std::lock_guard lock(state_->mutex);
    state_->answers.insert_or_assign(name, std::move(answer));
    if (released)
      state_->released.insert(name);
  }
  void release(const std::string& name) {
    const std::lock_guard lock(state_->mutex);
    state_->released.insert(name);
    state_->changed.notify_all();
  }
  // Each of these names answers only after the one before it in `order` has answered.
  void answerInOrder(std::vector<std::string> order) {
    const std::lock_guard lock(state_->mutex);
    state_->order = std::move(order);
  }

  NameLookup lookup() const {
    return [state = state_](const std::string& name) -> Result<std::vector<Endpoint>> {
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return state->mayAnswer(name); });
      state->answered.push_back(name);
      state->changed.notify_all();
      auto found = state->answers.find(name);
      if (found == state->answers.end())
        return Error("lookup " + name + ": no such name");
      return found->second;
    };
  }

  // Waits until no lookup holds the state any more: each has returned and its thread has ended.
  // False if that takes longer than `limit`.
  bool waitUntilUnused(std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (state_.use_count() > 1) {
      if (std::chrono::steady_clock::now() > until)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Result<std::vector<Endpoint>>> answers;
    std::set<std::string> released;
    std::vector<std::string> order;
    std::vector<std::string> answered;

    bool mayAnswer(const std::string& name) const {
      if (answers.count(name) != 0 && released.count(name) == 0)
        return false;
      for (std::size_t i = 1; i < order.size(); ++i) {
        if (order[i] == name) {
          return std::find(answered.begin(), answered.end(), order[i - 1]) != answered.end();
        }
      }
      return true;
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Whether this host has a route out at all. A test host may have none (a namespace with its
// loopback only), and then "no network" is what a run says first, rightly, whatever the resolver
// did.
inline bool hostIsOffline() {
  for (const Error& route : routesOut({})) {
    if (!route.failed())
      return false;
  }
  return true;
}

}  // namespace zelvo::test
