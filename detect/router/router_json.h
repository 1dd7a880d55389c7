// The router part's members of the report's JSON object:
//   "router": {"gateway": text|null,
//              "upnp": {"found": bool, "external": text|null, "connected": bool|null},
//              "nat_pmp": {"found": bool, "result": int|null, "external": text|null},
//              "pcp": {"found": bool, "result": int|null}},
//   "double_nat": bool|null, "cgnat": bool|null
#pragma once

#include <string>

#include "detect/router/nat_layers.h"
#include "detect/router/router_probe.h"

namespace zelvo {

// The value of "router", one line.
std::string routerJson(const RouterFindings& findings);

// `"router": {...}, "double_nat": ..., "cgnat": ...` without the enclosing braces, so the report
// can put them among its own members.
std::string routerJsonMembers(const RouterFindings& findings, const NatLayerVerdict& verdict);

// Text with the characters JSON must escape escaped, inside quotes.
std::string jsonString(std::string_view text);

}  // namespace zelvo
