// Reads what the text of d88info says d88cut writes for each file, so that
// its end-to-end test can hold it against the files that d88cut did write.
#ifndef TESTS_INFO_VERDICTS_H_
#define TESTS_INFO_VERDICTS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace d88test {

// One "file NAME: ..." line of d88info.
struct FileVerdict {
  std::string name;
  bool written = false;  // whole or short; a skipped file is not written
  int64_t bytes = 0;     // what is written: the whole size, or the part read
};

// The file lines of d88info's output, in order; lines may end in CR LF.
std::vector<FileVerdict> ParseVerdicts(const std::string& output);

// The size that each named file has once d88cut has cut them all: the last
// cut of a name replaces the earlier ones, and a skipped file is not written.
std::map<std::string, int64_t> FinalSizes(const std::vector<FileVerdict>& verdicts);

}  // namespace d88test

#endif  // TESTS_INFO_VERDICTS_H_
