// How a FAT12 file's stored name (8 bytes of name, 3 of extension, padded
// with blanks, in Shift-JIS) becomes a host file's name and back, the same
// on every host and in the page. Shift-JIS characters become the host's
// text (UTF-8), half-width katakana among them; whatever a host could not
// hold or would read otherwise, and a lower-case letter (which DOS never
// stores, and a put would store as a capital), is written %XX: so every
// stored name has one host name, and reads back as it.
#ifndef FS_FAT12_FAT12_NAMES_H_
#define FS_FAT12_FAT12_NAMES_H_

#include <string>

#include "sys/status.h"

namespace fat12 {

// "README.TXT", "%E5X.COM" (for a stored 0x05), "日本語.TXT": one stored
// name of 11 bytes; UTF-8, never empty, no separator, no name Windows
// reserves.
std::string HostName(const std::string& stored);

// The stored 11 bytes that `host` (UTF-8, one name, no folder) stands for:
// ok and *stored, or refused with why the disk cannot hold it ("longer than
// the disk's eight characters"). Letters are taken as capitals, as DOS
// takes them.
sys::Status StoredName(const std::string& host, std::string* stored);

// A path of stored names joined by '/', each 11 bytes, as "DIR/NAME.TXT".
std::string HostPath(const std::string& stored);
// "DIR/NAME.TXT" as stored names joined by '/'.
sys::Status StoredPath(const std::string& host, std::string* stored);

}  // namespace fat12

#endif  // FS_FAT12_FAT12_NAMES_H_
