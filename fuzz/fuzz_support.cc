#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr, "the input file can be created");
  Check(std::fwrite(data, 1, size, file) == size, "the input file can be written");
  Check(std::fclose(file) == 0, "the input file can be closed");
}

}  // namespace d88fuzz
