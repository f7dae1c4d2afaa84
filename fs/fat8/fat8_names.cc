#include "fs/fat8/fat8_names.h"

#include <cstdio>
#include <cstring>

namespace fat8 {
namespace {

constexpr int32_t kNameLength = 6;
constexpr int32_t kExtensionLength = 3;

// Bytes written %XX although printable: the escape itself, the separator of
// name and extension, and what Windows keeps out of a name.
bool Escaped(uint8_t byte) {
  return byte == '%' || byte == '.' || std::strchr("/\\:*?\"<>|", byte);
}

// Names that Windows gives to devices, whatever the extension.
bool Reserved(const std::string& base) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  std::string upper;
  for (const char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  for (const char* device : kDevices) {
    if (upper == device) return true;
  }
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

std::string Percent(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%%%02X", byte);
  return text;
}

// The host form of `count` stored bytes at `bytes`, blanks at the end
// trimmed.
std::string Part(const uint8_t* bytes, int32_t count) {
  while (count > 0 && bytes[count - 1] == ' ') --count;
  std::string host;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (byte == ' ' && i == 0) {
      host += Percent(byte);  // a leading blank, which hosts may drop
    } else if (byte >= 0x20 && byte <= 0x7E && !Escaped(byte)) {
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes one part of a host name into at most `room` bytes at `out`;
// refused with why it cannot be.
sys::Status DecodePart(const std::string& host, uint8_t* out, int32_t room, int32_t* length,
                       const char* what) {
  *length = 0;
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
    if (*length == room) {
      return sys::Refused(std::string("longer than the disk's ") +
                          (room == kNameLength ? "six" : "three") + " characters of " + what);
    }
    out[(*length)++] = static_cast<uint8_t>(byte);
    i += used;
  }
  return {};
}

}  // namespace

std::string HostName(const Name& stored) {
  std::string name = Part(stored.data(), kNameLength);
  if (name.empty()) {
    name = Percent(' ');  // a name of blanks
  } else if (Reserved(name)) {
    name = Percent(stored[0]) + name.substr(1);
  }
  const std::string extension = Part(stored.data() + kNameLength, kExtensionLength);
  return extension.empty() ? name : name + "." + extension;
}

sys::Status StoredName(const std::string& host, Name* stored) {
  stored->fill(' ');
  const size_t dot = host.find('.');
  const std::string name = host.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : host.substr(dot + 1);
  if (extension.find('.') != std::string::npos) return sys::Refused("more than one dot");
  if (name.empty()) return sys::Refused("no name before the dot");
  int32_t length = 0;
  if (sys::Status why = DecodePart(name, stored->data(), kNameLength, &length, "name"); !why.ok()) {
    return why;
  }
  if (sys::Status why = DecodePart(extension, stored->data() + kNameLength, kExtensionLength,
                                   &length, "extension");
      !why.ok()) {
    return why;
  }
  if ((*stored)[0] == kEntryDeleted || (*stored)[0] == kEntryUnused) {
    return sys::Refused("a first byte that marks a directory entry deleted or unused");
  }
  return {};
}

}  // namespace fat8
