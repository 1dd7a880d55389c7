// The console program's options as one table, which the command line's reader walks: each one's
// names, whether a value follows it, and what reading it does. A new option is a new row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "detect/base/message.h"

namespace zelvo {

// A mode's option as the user typed it, so that a clash names both.
struct ModeChoice {
  Arguments::Mode mode;
  std::string option;
};

struct Option;

// An option that sets something, as the user typed it, so that the check of the whole line can
// blame the first one the chosen mode has no use for.
struct GivenOption {
  const Option* option;
  std::string typed;
};

// The line read so far.
struct OptionReading {
  Arguments parsed;
  std::vector<std::string> servers;  // --server, in order; none leaves the built-in list
  std::optional<ModeChoice> mode;    // none: no mode option yet
  std::vector<GivenOption> given;    // in the order typed
};

// A set of modes, one bit each: the modes an option means something to. Given with any other it
// is refused rather than ignored, since the user would believe it did something.
using ModeSet = unsigned;
constexpr ModeSet modeBit(Arguments::Mode mode) {
  return 1u << static_cast<unsigned>(mode);
}
constexpr ModeSet kEveryMode = modeBit(Arguments::Mode::Report) |
                               modeBit(Arguments::Mode::Classic) |
                               modeBit(Arguments::Mode::CheckServers) |
                               modeBit(Arguments::Mode::Pair) | modeBit(Arguments::Mode::Lifetime);

// Takes an option's value (empty for an option without one) into the reading; what is wrong with
// the value, if anything.
using OptionSetter = std::optional<Message> (*)(OptionReading& reading, const std::string& value);

struct Option {
  std::vector<std::string> names{};  // the long forms, "--name"
  // The one-letter form ("-v"), 0 for none. Only an option without a value has one, so that
  // letters can go together as in "-vq".
  char letter = 0;
  const char* valueForm = nullptr;  // the value's form for a complaint ("SECONDS"); null: no value
  // What reading it does, one of three: the action that ends the reading (--help), the mode it
  // selects, or what it sets.
  std::optional<Arguments::Action> action{};
  std::optional<Arguments::Mode> mode{};
  OptionSetter set = nullptr;
  ModeSet modes = kEveryMode;  // for one that sets something

  bool takesValue() const { return valueForm != nullptr; }
};

const std::vector<Option>& consoleOptions();

// The option "--name" names, or "--name=VALUE" for one that takes a value; null for none. The
// value, when the argument holds one, goes to `value`.
const Option* longOption(const std::string& arg, std::optional<std::string>& value);
const Option* letterOption(char letter);

// The option that selects `mode` ("--pair").
const Option& modeOption(Arguments::Mode mode);

// The option whose name is nearest to an unknown "--name" (or "--name=VALUE"), when it is near
// enough to be a slip of the keyboard; null for none.
const Option* nearestOption(const std::string& arg);

}  // namespace zelvo
