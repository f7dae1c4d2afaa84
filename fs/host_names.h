// The pieces of the one rule by which the file systems' stored names become
// host names and back: %XX for a byte a host cannot hold or would read
// otherwise, the machines' half-width katakana as U+FF61..U+FF9F, and the
// names Windows keeps for its devices.
#ifndef FS_HOST_NAMES_H_
#define FS_HOST_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/status.h"

namespace fs {

// "%2E": how a byte is written when it cannot stand for itself.
std::string PercentOf(uint8_t byte);

// True for printable ASCII that a host name still writes %XX: the escape
// itself, the separator of name and extension, and what Windows keeps out
// of a name.
bool EscapedInName(uint8_t byte);

// True for a name (without its extension) that Windows gives a device:
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1..COM9, LPT1..LPT9, in any case.
bool IsDeviceName(const std::string& base);

// True for 0xA1..0xDF, a half-width katakana of the machines' character set.
inline bool IsKatakana(uint8_t byte) { return byte >= 0xA1 && byte <= 0xDF; }
// Appends katakana `byte` to `host` as its UTF-8 character.
void AppendKatakana(uint8_t byte, std::string* host);
// The katakana byte whose UTF-8 character starts at `at` in `host`, or -1.
int KatakanaAt(const std::string& host, size_t at);

// The value of the hex digit `c`, or -1.
int HexDigit(char c);
// The byte that "%XX" at `at` in `host` stands for, or -1 where no two hex
// digits follow the %.
int PercentAt(const std::string& host, size_t at);

// The host form of `count` stored bytes at `bytes`, the blanks that pad them
// trimmed: a leading blank, '%', anything outside printable ASCII and the
// katakana, and each byte of `escaped` (and of what Windows keeps out of a
// name) as %XX.
std::string HostPart(const uint8_t* bytes, int32_t count, const char* escaped);

// The stored bytes that `host` (UTF-8) stands for, appended to *bytes until
// it holds `room`: ok, with *tooLong set where more was left; refused where
// `host` holds a character the machines' set lacks or a broken %.
sys::Status DecodeHostPart(const std::string& host, size_t room, std::vector<uint8_t>* bytes,
                           bool* tooLong);

}  // namespace fs

#endif  // FS_HOST_NAMES_H_
