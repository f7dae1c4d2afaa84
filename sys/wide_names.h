// Windows only, inside this floor: names as the commands hold them (UTF-8)
// against the wide strings the system takes, and what a handle is.
#ifndef SYS_WIDE_NAMES_H_
#define SYS_WIDE_NAMES_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "sys/byte_source.h"

namespace sys {

// Converts the UTF-8 name `name` to the wide string the system takes. False
// when `name` is not valid UTF-8: no file has such a name.
bool WidePath(const char* name, std::wstring* wide);

// UTF-16 as UTF-8, each unpaired surrogate encoded on its own (the three
// bytes it would take, which are no valid UTF-8 and so open no file).
std::string Utf8Of(const wchar_t* wide);

// The errno value that says what the Windows error `error` says.
int ErrnoOf(DWORD error);

// Which file `handle` reaches and how large it is: 0, or EISDIR, or
// kNotRegularFile for a console, a pipe or a device.
int IdentifyHandle(HANDLE handle, FileIdentity* identity, int64_t* size);

}  // namespace sys

#endif  // SYS_WIDE_NAMES_H_
