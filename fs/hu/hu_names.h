// How a Hu-BASIC file's stored name (13 bytes of name, 3 of extension,
// padded with blanks) becomes a host file's name and back, the same on every
// host. Printable ASCII passes, 0xA1-0xDF become the half-width katakana, a
// Shift-JIS character becomes the host's (UTF-8) where it converts back to
// the same two bytes, and every other byte is written %XX: so every stored
// name has one host name, and reads back as it.
#ifndef FS_HU_HU_NAMES_H_
#define FS_HU_HU_NAMES_H_

#include <array>
#include <cstdint>
#include <string>

#include "fs/hu/hu.h"
#include "sys/status.h"

namespace hu {

using Name = std::array<uint8_t, kNameSize>;

// "PROG.BAS", "ﾃｽﾄ.DAT", "漢字.TXT", "%43ON.BAS", "A%2EB": UTF-8, never
// empty, no separator, no name Windows reserves.
std::string HostName(const Name& stored);

// The stored name that `host` (UTF-8) stands for: ok and *stored, or
// refused with why the disk cannot hold it ("longer than the disk's 13
// bytes of name").
sys::Status StoredName(const std::string& host, Name* stored);

}  // namespace hu

#endif  // FS_HU_HU_NAMES_H_
