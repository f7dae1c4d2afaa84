#include "fs/fat12/fat12_names.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fs/fat12/fat12.h"
#include "sys/console.h"

namespace fat12 {
namespace {

constexpr size_t kNameLength = 8;
constexpr size_t kExtensionLength = 3;

// What DOS keeps out of a name: a stored one that holds it is written %XX.
constexpr char kNotInNames[] = "\"*+,/:;<=>?[\\]|";

// Bytes written %XX although printable: the escape itself, the separator of
// name and extension, what DOS and Windows keep out of a name, and lower case.
bool Escaped(uint8_t byte) {
  return byte == '%' || byte == '.' || std::strchr(kNotInNames, byte) != nullptr ||
         (byte >= 'a' && byte <= 'z');
}

bool LeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }

// Names that Windows gives to devices, whatever the extension.
bool Reserved(const std::string& base) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

std::string Percent(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%%%02X", byte);
  return text;
}

// The host form of `count` stored bytes at `bytes`, blanks at the end
// trimmed: a Shift-JIS character as UTF-8 where it converts both ways.
std::string Part(const uint8_t* bytes, size_t count, sys::Cp932Decoder& decoder,
                 sys::Cp932Encoder& encoder) {
  while (count > 0 && bytes[count - 1] == ' ') --count;
  std::string host;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    const size_t width = LeadByte(byte) && i + 1 < count ? 2 : 1;
    if (byte >= 0xA1 || width == 2) {
      const std::string character(reinterpret_cast<const char*>(bytes + i), width);
      std::string utf8;
      std::string back;
      if ((byte <= 0xDF || width == 2) &&
          decoder.Decode(character.data(), character.size(), &utf8) &&
          encoder.Encode(utf8, &back) && back == character && !utf8.empty()) {
        host += utf8;
        i += width - 1;
        continue;
      }
      host += Percent(byte);
    } else if (byte == ' ' && i == 0) {
      host += Percent(byte);  // a leading blank, which hosts may drop
    } else if (byte >= 0x20 && byte <= 0x7E && !Escaped(byte)) {
      host += static_cast<char>(byte);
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

// The length of the UTF-8 character that starts with `lead`; 0 for none.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Decodes one part of a host name into at most `room` bytes appended to
// *out; refused with why it cannot be.
sys::Status DecodePart(const std::string& host, size_t room, const char* what,
                       sys::Cp932Encoder& encoder, std::string* out) {
  std::string bytes;
  for (size_t i = 0; i < host.size();) {
    const auto c = static_cast<unsigned char>(host[i]);
    if (c == '%') {
      const int high = i + 2 < host.size() ? HexDigit(host[i + 1]) : -1;
      const int low = i + 2 < host.size() ? HexDigit(host[i + 2]) : -1;
      if (high < 0 || low < 0) return sys::Refused("a % that no two hex digits follow");
      bytes += static_cast<char>(high * 16 + low);
      i += 3;
    } else if (c >= 0x20 && c <= 0x7E) {
      if (std::strchr(kNotInNames, c) != nullptr) {
        return sys::Refused(std::string("a character that DOS keeps out of names: ") +
                            static_cast<char>(c));
      }
      bytes += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      ++i;
    } else {
      const size_t length = Utf8Length(c);
      std::string sjis;
      if (length == 0 || i + length > host.size() ||
          !encoder.Encode(host.substr(i, length), &sjis) || sjis.empty()) {
        return sys::Refused("a character that Shift-JIS lacks");
      }
      bytes += sjis;
      i += length;
    }
    if (bytes.size() > room) {
      return sys::Refused(std::string("longer than the disk's ") +
                          (room == kNameLength ? "eight" : "three") + " bytes of " + what);
    }
  }
  *out += bytes;
  out->append(room - bytes.size(), ' ');
  return {};
}

}  // namespace

std::string HostName(const std::string& stored) {
  sys::Cp932Decoder decoder;
  sys::Cp932Encoder encoder;
  std::string bytes = stored;
  bytes.resize(kNameSize, ' ');
  if (static_cast<uint8_t>(bytes[0]) == kLeadingE5) bytes[0] = static_cast<char>(kEntryDeleted);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::string name = Part(data, kNameLength, decoder, encoder);
  if (name.empty()) {
    name = Percent(' ');  // a name of blanks
  } else if (Reserved(name)) {
    name = Percent(data[0]) + name.substr(1);
  }
  const std::string extension = Part(data + kNameLength, kExtensionLength, decoder, encoder);
  return extension.empty() ? name : name + "." + extension;
}

sys::Status StoredName(const std::string& host, std::string* stored) {
  const size_t dot = host.find('.');
  const std::string name = host.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : host.substr(dot + 1);
  if (extension.find('.') != std::string::npos) return sys::Refused("more than one dot");
  if (name.empty()) return sys::Refused("no name before the dot");
  sys::Cp932Encoder encoder;
  std::string bytes;
  if (sys::Status why = DecodePart(name, kNameLength, "name", encoder, &bytes); !why.ok()) {
    return why;
  }
  if (sys::Status why = DecodePart(extension, kExtensionLength, "extension", encoder, &bytes);
      !why.ok()) {
    return why;
  }
  // A leading 0xE5 would mark the entry deleted: DOS stores 0x05 for it.
  if (static_cast<uint8_t>(bytes[0]) == kEntryDeleted) bytes[0] = static_cast<char>(kLeadingE5);
  if (bytes[0] == 0) return sys::Refused("a first byte that ends the directory");
  *stored = bytes;
  return {};
}

std::string HostPath(const std::string& stored) {
  std::string host;
  for (size_t at = 0; at < stored.size(); at += kNameSize + 1) {
    if (!host.empty()) host += '/';
    host += HostName(stored.substr(at, kNameSize));
  }
  return host;
}

sys::Status StoredPath(const std::string& host, std::string* stored) {
  std::string path;
  size_t start = 0;
  for (;;) {
    const size_t slash = host.find('/', start);
    std::string part;
    if (sys::Status why = StoredName(host.substr(start, slash - start), &part); !why.ok()) {
      return why;
    }
    if (!path.empty()) path += '/';
    path += part;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  *stored = path;
  return {};
}

}  // namespace fat12
