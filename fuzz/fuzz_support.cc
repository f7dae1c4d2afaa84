#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace d88fuzz {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

const std::string& PrivateDirectory() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "d88fuzz-XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr, "a private directory can be made");
    return pattern;
  }();
  return path;
}

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() { std::filesystem::current_path(previous_); }

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr, "the input file can be created");
  Check(std::fwrite(data, 1, size, file) == size, "the input file can be written");
  Check(std::fclose(file) == 0, "the input file can be closed");
}

bool Contains(const uint8_t* haystack, size_t haystackSize, const uint8_t* needle,
              size_t needleSize) {
  return std::search(haystack, haystack + haystackSize, needle, needle + needleSize) !=
         haystack + haystackSize;
}

}  // namespace d88fuzz
