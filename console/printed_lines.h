// The lines a text run prints: each as it comes, or with --quiet only the verdict line once the
// run is over.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

// A log entry's lines. The window's log separates lines with CR LF and an entry may start with one
// to leave an empty line above it; a terminal gets those as lines of their own.
std::vector<std::string> splitLogLines(const std::string& entry);

// The verdict line of a run's text: the first line after the first rule of "=" (the classic log
// and the report frame their verdict so), else the last line that is not empty (the classic log's
// last word when there is no verdict). Empty when there is no such line.
std::string verdictLineOf(const std::vector<std::string>& lines);

class LinePrinter {
 public:
  explicit LinePrinter(bool quiet) : quiet_(quiet) {}
  LinePrinter(const LinePrinter&) = delete;
  LinePrinter& operator=(const LinePrinter&) = delete;

  void print(const std::string& entry);
  // With --quiet, the verdict line of everything printed; otherwise nothing more.
  void finish();

 private:
  bool quiet_;
  std::vector<std::string> kept_;
};

}  // namespace zelvo
