#include "d88/file_name.h"

#include <cstring>
#include <string>
#include <vector>

namespace d88 {

std::filesystem::path PathOf(const char* name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name, name + std::strlen(name)));
#else
  return std::filesystem::path(name);
#endif
}

std::FILE* OpenFile(const char* name, const char* mode) {
#ifdef _WIN32
  const std::wstring wideMode(mode, mode + std::strlen(mode));
  return _wfopen(PathOf(name).c_str(), wideMode.c_str());
#else
  return std::fopen(name, mode);
#endif
}

#ifdef _WIN32
int RunWithUtf8Arguments(int argc, wchar_t** argv, int (*run)(int, char**)) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    const std::u8string utf8 = std::filesystem::path(argv[i]).u8string();
    arguments.emplace_back(utf8.begin(), utf8.end());
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return run(argc, pointers.data());
}
#endif

}  // namespace d88
