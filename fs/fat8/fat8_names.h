// How a FAT8 file's stored name (6 bytes of name, 3 of extension, padded
// with blanks) becomes a host file's name and back, the same on every host
// and in the page. Printable ASCII passes, 0xA1-0xDF become the half-width
// katakana, and whatever a host could not hold or would read otherwise is
// written %XX: so every stored name has one host name, and reads back as it.
#ifndef FS_FAT8_FAT8_NAMES_H_
#define FS_FAT8_FAT8_NAMES_H_

#include <array>
#include <cstdint>
#include <string>

#include "fs/fat8/fat8.h"
#include "sys/status.h"

namespace fat8 {

using Name = std::array<uint8_t, kNameSize>;

// "PROG.BAS", "ﾃｽﾄ.DAT", "%43ON.BAS", "A%2EB": UTF-8, never empty, no
// separator, no name Windows reserves.
std::string HostName(const Name& stored);

// The stored name that `host` (UTF-8) stands for: ok and *stored, or
// refused with why the disk cannot hold it ("longer than the disk's six
// characters").
sys::Status StoredName(const std::string& host, Name* stored);

}  // namespace fat8

#endif  // FS_FAT8_FAT8_NAMES_H_
