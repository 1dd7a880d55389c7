// The readers of the console options' values: each says what the text holds, or that it holds
// nothing the option can honour.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "detect/base/message.h"

namespace zelvo {

// A --server value as people type it: "HOST:PORT", "HOST" or "[IPv6]" alone for STUN's port
// 3478, or a stun: URI ("stun:HOST[:PORT]", as RFC 7064 writes them).
struct ServerReading {
  std::string address;             // "HOST:PORT", the form the server list holds
  std::optional<Message> problem;  // what is wrong with it, in words a user can act on
};
ServerReading readServer(const std::string& value);

constexpr std::uint16_t kStunPort = 3478;

// Any round trip past the local link takes longer: below it a server that answers is heard by
// some tests and missed by others, which reads as a NAT that is not there.
constexpr std::chrono::milliseconds kMinTimeout{50};

// --lang's value: as parseLanguage reads it, or in lower case ("ZH").
std::optional<Language> parseLanguageAnyCase(const std::string& name);

// An option's value without the spaces and tabs a paste leaves around it.
std::string trimmedValue(const std::string& value);

// A plain decimal number of seconds above 0 and at most maxSeconds, so that "1e3", "inf" or
// "0x10" never pass for a timeout. Exact to the nanosecond: a digit past the ninth decimal that is
// not 0 cannot be honoured.
std::optional<std::chrono::nanoseconds> parseSeconds(const std::string& text, double maxSeconds);

// --max: whole seconds in its range, plain digits only.
std::optional<int> parseMaxSeconds(const std::string& text);

}  // namespace zelvo
