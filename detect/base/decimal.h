// Whole numbers as routers, route tables, HTTP headers and the command line write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvo {

// `text` read as ASCII digits alone (no sign, space, point or "0x"), leading zeros allowed:
// none when anything else is there, nothing is, or the number passes `max`. Any length is
// read without overflow, so a hostile peer's thousand digits are refused, not wrapped.
std::optional<std::uint64_t> decimalNumber(std::string_view text, std::uint64_t max);

}  // namespace zelvo
