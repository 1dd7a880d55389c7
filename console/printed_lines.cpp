#include "console/printed_lines.h"

#include <algorithm>

#include "console/console_output.h"

namespace zelvo {

std::vector<std::string> splitLogLines(const std::string& entry) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t crlf; (crlf = entry.find("\r\n", start)) != std::string::npos;
       start = crlf + 2) {
    lines.push_back(entry.substr(start, crlf - start));
  }
  lines.push_back(entry.substr(start));
  return lines;
}

namespace {

bool isRule(const std::string& line) {
  return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c == '='; });
}

}  // namespace

std::string verdictLineOf(const std::vector<std::string>& lines) {
  const auto rule = std::find_if(lines.begin(), lines.end(), isRule);
  if (rule != lines.end() && rule + 1 != lines.end())
    return *(rule + 1);
  const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                 [](const std::string& line) { return !line.empty(); });
  return last == lines.rend() ? std::string() : *last;
}

void LinePrinter::print(const std::string& entry) {
  for (std::string& line : splitLogLines(entry)) {
    if (quiet_)
      kept_.push_back(std::move(line));
    else
      writeOutputLine(line);
  }
}

void LinePrinter::finish() {
  if (!quiet_)
    return;
  if (const std::string verdict = verdictLineOf(kept_); !verdict.empty())
    writeOutputLine(verdict);
  kept_.clear();
}

}  // namespace zelvo
