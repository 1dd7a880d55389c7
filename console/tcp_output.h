// The report's TCP part beside UDP: its JSON ("tcp") and its lines of text, the fake full cone
// and why TCP filtering is not among them.
#pragma once

#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/report/tcp_decision.h"

namespace zelvo {

// null where the TCP part did not run (--no-tcp, or the report ended before its groups).
std::string tcpJson(const TcpMappingJudged& tcp, Language language);

void addTcpLines(std::vector<std::string>& lines, const TcpMappingJudged& tcp, Language language);

}  // namespace zelvo
