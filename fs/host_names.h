// The one rule by which the bytes of a stored name become a host file's name
// and back, for the file systems whose names are bytes of the machines'
// character set: printable ASCII passes, 0xA1-0xDF become the half-width
// katakana, and whatever a host could not hold or would read otherwise is
// written %XX, so that every stored name has one host name that reads back.
#ifndef FS_HOST_NAMES_H_
#define FS_HOST_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/status.h"

namespace fs {

// "%2E": the escape of one byte.
std::string Percent(uint8_t byte);

// The host form of `count` stored bytes at `bytes`, the blanks that pad them
// trimmed: a leading blank, '%', anything outside printable ASCII and the
// katakana, and each byte of `escaped` (and of what Windows keeps out of a
// name) as %XX.
std::string HostPart(const uint8_t* bytes, int32_t count, const char* escaped);

// True for a name that Windows gives a device (CON, COM1, CONIN$...),
// whatever its case.
bool DeviceName(const std::string& base);

// The stored bytes that `host` (UTF-8) stands for, appended to *bytes until
// it holds `room`: ok, with *tooLong set where more was left; refused where
// `host` holds a character the machines' set lacks or a broken %.
sys::Status DecodeHostPart(const std::string& host, size_t room, std::vector<uint8_t>* bytes,
                           bool* tooLong);

}  // namespace fs

#endif  // FS_HOST_NAMES_H_
