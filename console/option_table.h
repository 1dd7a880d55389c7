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

// The line read so far.
struct OptionReading {
  Arguments parsed;
  std::vector<std::string> servers;  // --server, in order; none leaves the built-in list
  std::optional<ModeChoice> mode;    // none: no mode option yet
};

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

  bool takesValue() const { return valueForm != nullptr; }
};

const std::vector<Option>& consoleOptions();

// The option "--name" names, or "--name=VALUE" for one that takes a value; null for none. The
// value, when the argument holds one, goes to `value`.
const Option* longOption(const std::string& arg, std::optional<std::string>& value);
const Option* letterOption(char letter);

}  // namespace zelvo
