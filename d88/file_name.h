// File names as the commands hold them: byte strings, which on Windows are
// UTF-8, so that a name in any script reaches the system whole there. Elsewhere
// they pass as they are.
#ifndef D88_FILE_NAME_H_
#define D88_FILE_NAME_H_

#include <cstdio>
#include <filesystem>

namespace d88 {

// The path that `name` names.
std::filesystem::path PathOf(const char* name);

// std::fopen of the file that `name` names.
std::FILE* OpenFile(const char* name, const char* mode);

#ifdef _WIN32
// Runs `run` on wmain's wide arguments as UTF-8 and returns what it returns.
int RunWithUtf8Arguments(int argc, wchar_t** argv, int (*run)(int, char**));
#endif

}  // namespace d88

#endif  // D88_FILE_NAME_H_
