// The report's IPv6 part beside IPv4: its JSON ("ipv6", "nat64") and its lines of text, the
// NAT64 and CLAT lines included.
#pragma once

#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/report/report_run.h"

namespace zelvo {

std::string ipv6Json(const Ipv6Part& part, Language language);
std::string nat64Json(const Nat64Finding& nat64);
// The IPv6 section, the NAT64 and CLAT lines: one line each, and one line of advice.
// Whether an IPv6 server was there to test with; otherwise the text has one "not tested" line.
bool ipv6Tested(const Ipv6Part& part);

void addIpv6Lines(std::vector<std::string>& lines, const Report& report, Language language);

}  // namespace zelvo
