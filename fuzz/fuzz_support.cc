#include "fuzz/fuzz_support.h"

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <random>

namespace d88fuzz {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

const std::string& PrivateDirectory() {
  static const std::string path = [] {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("d88fuzz-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) return candidate.string();
    }
    Check(false, "a private directory can be made");
    return std::string();
  }();
  return path;
}

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() { std::filesystem::current_path(previous_); }

CapturedOutput::CapturedOutput(const char* out, const char* err) {
  std::fflush(stdout);
  std::fflush(stderr);
  savedOut_ = dup(fileno(stdout));
  savedErr_ = dup(fileno(stderr));
  Check(savedOut_ >= 0 && savedErr_ >= 0, "the standard streams can be kept");
  Check(std::freopen(out, "wb", stdout) != nullptr, "standard output is captured");
  Check(std::freopen(err, "wb", stderr) != nullptr, "standard error is captured");
}

CapturedOutput::~CapturedOutput() {
  Check(std::fflush(stdout) == 0 && std::fflush(stderr) == 0, "the captures are written");
  Check(dup2(savedOut_, fileno(stdout)) >= 0 && dup2(savedErr_, fileno(stderr)) >= 0,
        "the standard streams are restored");
  close(savedOut_);
  close(savedErr_);
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr, "the input file can be created");
  Check(std::fwrite(data, 1, size, file) == size, "the input file can be written");
  Check(std::fclose(file) == 0, "the input file can be closed");
}

}  // namespace d88fuzz
