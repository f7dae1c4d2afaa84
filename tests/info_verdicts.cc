/*
 * Scans the output line by line, passes over lines without the "  file " prefix, and throws on a
 * file line it cannot read, so that a changed wording fails the test instead of losing a verdict.
 * The records keep the order of the lines, and FinalSizes relies on it: a later write of a name
 * overwrites the earlier size.
 */
#include "tests/info_verdicts.h"

#include <sstream>
#include <stdexcept>

namespace d88test {

std::vector<FileVerdict> ParseVerdicts(const std::string& output) {
  std::vector<FileVerdict> verdicts;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("  file ", 0) != 0) continue;
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) throw std::runtime_error("not a file line: " + line);
    FileVerdict verdict;
    // The prefix is 7 characters long: in "  file GAME: whole, 512" the colon is at 11, so the
    // name is the 4 characters from 7.
    verdict.name = line.substr(7, colon - 7);
    std::istringstream rest(line.substr(colon + 2));
    std::string kind;
    rest >> kind;
    if (kind == "whole," || kind == "short,") {
      verdict.written = true;
      rest >> verdict.bytes;
    } else if (kind != "skipped,") {
      throw std::runtime_error("not a verdict: " + line);
    }
    verdicts.push_back(verdict);
  }
  return verdicts;
}

std::map<std::string, int64_t> FinalSizes(const std::vector<FileVerdict>& verdicts) {
  std::map<std::string, int64_t> sizes;
  for (const FileVerdict& verdict : verdicts) {
    // A skipped file leaves the size of an earlier cut of the same name in place.
    if (verdict.written) sizes[verdict.name] = verdict.bytes;
  }
  return sizes;
}

}  // namespace d88test
