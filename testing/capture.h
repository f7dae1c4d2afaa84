// Running a command in this process as a test or a fuzz target does: in a
// working directory of its own, with its standard streams sent to files.
#ifndef TESTING_CAPTURE_H_
#define TESTING_CAPTURE_H_

#include <filesystem>
#include <string>

namespace d88test {

// Makes `path` the working directory for its lifetime. libFuzzer reads its
// corpus by relative paths, so a target must leave it as it was.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous;
};

// Sends standard output and standard error to the files `out` and `err` for
// its lifetime; afterwards both streams write where they did before, so that
// libFuzzer's and the sanitizers' reports are seen. Throws if it cannot.
class CapturedOutput {
 public:
  CapturedOutput(const std::filesystem::path& out, const std::filesystem::path& err);
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

 private:
  int savedOut, savedErr;
};

}  // namespace d88test

#endif  // TESTING_CAPTURE_H_
