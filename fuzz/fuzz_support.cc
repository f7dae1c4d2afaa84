#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // A folder in memory where the system has one: the run's files are made,
    // flushed and renamed for every input, and a disk would make that wait.
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base = std::filesystem::is_directory(memory, error)
                                           ? memory
                                           : std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / ("d88fuzz-" + std::to_string(random()));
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

int32_t InputSource::ReadAt(int64_t position, unsigned char* buffer, int32_t count, int*) {
  Check(position >= 0 && count >= 0 && position <= Size(), "a read lies in the input");
  const auto available = static_cast<int32_t>(std::min<int64_t>(count, Size() - position));
  Check(available == count, "a read never passes the size");
  std::memcpy(buffer, bytes + position, static_cast<size_t>(available));
  return available;
}

}  // namespace d88fuzz
