#include "testing/capture.h"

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
#include <stdexcept>

namespace d88test {

WorkingDirectory::WorkingDirectory(const std::filesystem::path& path)
    : previous(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() { std::filesystem::current_path(previous); }

CapturedOutput::CapturedOutput(const std::filesystem::path& out, const std::filesystem::path& err) {
  std::fflush(stdout);
  std::fflush(stderr);
  savedOut = dup(fileno(stdout));
  savedErr = dup(fileno(stderr));
  if (savedOut < 0 || savedErr < 0 || std::freopen(out.string().c_str(), "wb", stdout) == nullptr ||
      std::freopen(err.string().c_str(), "wb", stderr) == nullptr) {
    throw std::runtime_error("the standard streams cannot be captured");
  }
}

CapturedOutput::~CapturedOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, fileno(stdout));
  dup2(savedErr, fileno(stderr));
  std::clearerr(stdout);
  std::clearerr(stderr);
  close(savedOut);
  close(savedErr);
}

}  // namespace d88test
