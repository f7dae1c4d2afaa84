// File names as the commands hold them on Windows: byte strings in UTF-8, so
// that a name in any script reaches the system whole whatever the code page.
// Elsewhere names are the system's own bytes and need none of this.
#ifndef D88_FILE_NAME_H_
#define D88_FILE_NAME_H_

#ifdef _WIN32
#include <string>

namespace d88 {

// Converts the UTF-8 name `name` to the wide string the system takes. False
// when `name` is not valid UTF-8: no file has such a name.
bool WidePath(const char* name, std::wstring* wide);

// Runs `run` on wmain's wide arguments as UTF-8 and returns what it returns.
// A UTF-16 surrogate without its partner, which no UTF-8 can hold, is passed
// as the three bytes it would take (not valid UTF-8): a name that opens no file.
int RunWithUtf8Arguments(int argc, wchar_t** argv, int (*run)(int, char**));

}  // namespace d88

#endif  // _WIN32
#endif  // D88_FILE_NAME_H_
