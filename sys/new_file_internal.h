// Inside this floor: what the writer's common part (new_file.cc) and the
// part of each system (new_file_posix.cc, new_file_windows.cc) share.
#ifndef SYS_NEW_FILE_INTERNAL_H_
#define SYS_NEW_FILE_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/byte_source.h"
#include "sys/file.h"
#include "sys/new_file.h"

namespace sys {

// Attempts at an exclusive name before giving up; a clash of random names is
// already rare.
inline constexpr unsigned kNameAttempts = 100;

// The temporary file for the output `name`, beside it:
// ".NAME.XXXXXXXXXXXXXXXX.tmp", which no cut file's name can be (they have
// no dot), and which says what it was to become.
std::string TemporaryFor(const std::string& name);

// What the existing regular file `name` in `folder`, which `identity` and
// `size` describe, is to the image: kWritten for none of it, kIsImage,
// kHoldsImage, or kCreateFailed with *error when the question cannot be
// answered.
WriteStatus CheckNotImage(const Folder& folder, const char* name, const FileIdentity& identity,
                          int64_t size, const OutputRules& rules, int* error);

// Fills `bytes` with `count` bytes of the system's randomness; false where
// the system cannot say. Defined by each system's part.
bool FillFromSystem(unsigned char* bytes, size_t count);

}  // namespace sys

#endif  // SYS_NEW_FILE_INTERNAL_H_
