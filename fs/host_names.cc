#include "fs/host_names.h"

#include <cstdio>
#include <cstring>

namespace fs {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string Percent(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%%%02X", byte);
  return text;
}

std::string HostPart(const uint8_t* bytes, int32_t count, const char* escaped) {
  while (count > 0 && bytes[count - 1] == ' ') --count;
  std::string host;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    const bool kept = byte >= 0x20 && byte <= 0x7E && byte != '%' &&
                      std::strchr("/\\:*?\"<>|", byte) == nullptr &&
                      std::strchr(escaped, byte) == nullptr;
    if (byte == ' ' && i == 0) {
      host += Percent(byte);  // a leading blank, which hosts may drop
    } else if (kept) {
      host += static_cast<char>(byte);
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      // U+FF61 to U+FF9F, in the order of the machines' character set.
      const unsigned code = 0xFF61u + (byte - 0xA1u);
      host += static_cast<char>(0xE0 | (code >> 12));
      host += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      host += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      host += Percent(byte);
    }
  }
  return host;
}

bool DeviceName(const std::string& base) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  std::string upper;
  for (const char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  for (const char* device : kDevices) {
    if (upper == device) return true;
  }
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

sys::Status DecodeHostPart(const std::string& host, size_t room, std::vector<uint8_t>* bytes,
                           bool* tooLong) {
  *tooLong = false;
  for (size_t i = 0; i < host.size();) {
    const auto c = static_cast<unsigned char>(host[i]);
    int byte = -1;
    size_t used = 1;
    if (c == '%') {
      const int high = i + 2 < host.size() ? HexDigit(host[i + 1]) : -1;
      const int low = i + 2 < host.size() ? HexDigit(host[i + 2]) : -1;
      if (high < 0 || low < 0) return sys::Refused("a % that no two hex digits follow");
      byte = high * 16 + low;
      used = 3;
    } else if (c >= 0x20 && c <= 0x7E) {
      byte = c;
    } else if (c == 0xEF && i + 2 < host.size()) {
      const unsigned code =
          ((c & 0x0Fu) << 12) | ((host[i + 1] & 0x3Fu) << 6) | (host[i + 2] & 0x3Fu);
      if ((host[i + 1] & 0xC0) == 0x80 && (host[i + 2] & 0xC0) == 0x80 && code >= 0xFF61 &&
          code <= 0xFF9F) {
        byte = static_cast<int>(code - 0xFF61u + 0xA1u);
        used = 3;
      }
    }
    if (byte < 0) return sys::Refused("a character that the disk's character set lacks");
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
