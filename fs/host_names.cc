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
  return byte == '%' || byte == '.' || (byte != 0 && std::strchr("/\\:*?\"<>|", byte) != nullptr);
}

bool IsDeviceName(const std::string& base) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  std::string upper;
  for (const char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  for (const char* device : kDevices) {
    if (upper == device) return true;
  }
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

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
  return high * 16 + low;
}

}  // namespace fs
