// What the fuzz targets share: a private working directory, captured output
// and checks that report a broken promise as a crash, so that libFuzzer keeps
// the input.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace d88fuzz {

// Aborts with `what` when `condition` does not hold.
void Check(bool condition, const char* what);

// A fresh temporary directory, made once per process.
const std::string& PrivateDirectory();

// Makes `path` the working directory for its lifetime. libFuzzer reads its
// corpus by relative paths, so the target must leave it as it was.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Sends standard output and standard error to the files `out` and `err` for
// its lifetime; afterwards both streams write where they did before, so that
// libFuzzer's and the sanitizers' reports are seen.
class CapturedOutput {
 public:
  CapturedOutput(const char* out, const char* err);
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

 private:
  int savedOut_, savedErr_;
};

// Writes the fuzz input to `path`.
void WriteInput(const std::string& path, const uint8_t* data, size_t size);

}  // namespace d88fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
