/*
 * Converts names between a disk's stored bytes and UTF-8 host text. HostPart writes a stored byte
 * as itself, as katakana or as %XX, and DecodeHostPart reads the same three forms back through
 * PercentAt and KatakanaAt. No state is kept between calls, and the reading helpers answer -1
 * where the text does not have their form.
 */
#include "fs/host_names.h"

#include <cstdio>
#include <cstring>

namespace fs {

std::string PercentOf(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%%%02X", byte);
  return text;
}

bool EscapedInName(uint8_t byte) {
  // strchr also finds the string's closing zero, so byte 0 must be ruled out first.
  return byte == '%' || byte == '.' || (byte != 0 && std::strchr("/\\:*?\"<>|", byte) != nullptr);
}

bool IsDeviceName(const std::string& base) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  std::string upper;
  for (const char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  for (const char* device : kDevices) {
    if (upper == device) return true;
  }
  // COM1 is a device name; COM0 and COM10 are not.
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

// The byte must be 0xA1 to 0xDF, as HostPart checks before the call. 0xB1 gives U+FF71, written EF
// BD B1.
void AppendKatakana(uint8_t byte, std::string* host) {
  // U+FF61 to U+FF9F, in the order of the machines' character set.
  const unsigned code = 0xFF61u + (byte - 0xA1u);
  *host += static_cast<char>(0xE0 | (code >> 12));
  *host += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  *host += static_cast<char>(0x80 | (code & 0x3F));
}

int KatakanaAt(const std::string& host, size_t at) {
  if (at + 2 >= host.size() || static_cast<unsigned char>(host[at]) != 0xEF) return -1;
  const auto second = static_cast<unsigned char>(host[at + 1]);
  const auto third = static_cast<unsigned char>(host[at + 2]);
  if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) return -1;
  const unsigned code = (0x0Fu << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
  if (code < 0xFF61 || code > 0xFF9F) return -1;
  return static_cast<int>(code - 0xFF61u + 0xA1u);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int PercentAt(const std::string& host, size_t at) {
  const int high = at + 2 < host.size() ? HexDigit(host[at + 1]) : -1;
  const int low = at + 2 < host.size() ? HexDigit(host[at + 2]) : -1;
  if (high < 0 || low < 0) return -1;
  // For %2E this is 2 * 16 + 14 = 46, which is 0x2E.
  return high * 16 + low;
}

std::string HostPart(const uint8_t* bytes, int32_t count, const char* escaped) {
  while (count > 0 && bytes[count - 1] == ' ') --count;
  std::string host;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    // A dot stays as it is unless `escaped` lists it. The test against 0x20 comes first, so strchr
    // never gets a zero byte.
    const bool kept = byte >= 0x20 && byte <= 0x7E && byte != '%' &&
                      std::strchr("/\\:*?\"<>|", byte) == nullptr &&
                      std::strchr(escaped, byte) == nullptr;
    if (byte == ' ' && i == 0) {
      host += PercentOf(byte);  // a leading blank, which hosts may drop
    } else if (kept) {
      host += static_cast<char>(byte);
    } else if (IsKatakana(byte)) {
      AppendKatakana(byte, &host);
    } else {
      host += PercentOf(byte);
    }
  }
  return host;
}

// Bytes already in *bytes count towards `room`, and those appended before a refusal stay there.
sys::Status DecodeHostPart(const std::string& host, size_t room, std::vector<uint8_t>* bytes,
                           bool* tooLong) {
  *tooLong = false;
  for (size_t i = 0; i < host.size();) {
    const auto c = static_cast<unsigned char>(host[i]);
    int byte = -1;
    size_t used = 1;
    if (c == '%') {
      byte = PercentAt(host, i);
      if (byte < 0) return sys::Refused("a % that no two hex digits follow");
      used = 3;
    } else if (c >= 0x20 && c <= 0x7E) {
      byte = c;
    } else if ((byte = KatakanaAt(host, i)) >= 0) {
      used = 3;
    }
    if (byte < 0) return sys::Refused("a character that the disk's character set lacks");
    // This comes after decoding, so a bad character right past the room is refused rather than
    // called too long; characters further on are not looked at.
    if (bytes->size() >= room) {
      *tooLong = true;
      return {};
    }
    bytes->push_back(static_cast<uint8_t>(byte));
    i += used;
  }
  return {};
}

}  // namespace fs
