#include "fs/hu/hu_names.h"

#include "fs/host_names.h"
#include "sys/console.h"

namespace hu {
namespace {

bool IsLead(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool IsTrail(uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// The UTF-8 of the Shift-JIS character `lead` `trail`, or "" where it has
// none that converts back to these two bytes (code page 932 gives some
// characters two codes; the second of them is written %XX%XX).
std::string Wide(uint8_t lead, uint8_t trail) {
  static sys::Cp932Decoder decoder;
  static sys::Cp932Encoder encoder;
  const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  std::string utf8;
  std::string back;
  if (!decoder.Decode(pair, 2, &utf8) || !encoder.Encode(utf8, &back)) return "";
  if (back != std::string(pair, 2)) return "";
  return utf8;
}

// The host form of `count` stored bytes at `bytes`, blanks at the end
// trimmed.
std::string Part(const uint8_t* bytes, int32_t count) {
  while (count > 0 && bytes[count - 1] == ' ') --count;
  std::string host;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (byte == ' ' && i == 0) {
      host += fs::PercentOf(byte);  // a leading blank, which hosts may drop
    } else if (byte >= 0x20 && byte <= 0x7E && !fs::EscapedInName(byte)) {
      host += static_cast<char>(byte);
    } else if (fs::IsKatakana(byte)) {
      fs::AppendKatakana(byte, &host);
    } else if (IsLead(byte) && i + 1 < count && IsTrail(bytes[i + 1]) &&
               !Wide(byte, bytes[i + 1]).empty()) {
      host += Wide(byte, bytes[i + 1]);
      ++i;
    } else {
      host += fs::PercentOf(byte);
    }
  }
  return host;
}

// The length of the UTF-8 character that starts with `c`; 0 for a byte that
// starts none.
size_t CharacterLength(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Decodes one part of a host name into at most `room` bytes at `out`;
// refused with why it cannot be.
sys::Status DecodePart(const std::string& host, uint8_t* out, int32_t room, const char* what) {
  int32_t length = 0;
  for (size_t i = 0; i < host.size();) {
    const auto c = static_cast<unsigned char>(host[i]);
    std::string bytes;
    size_t used = 1;
    if (c == '%') {
      const int byte = fs::PercentAt(host, i);
      if (byte < 0) return sys::Refused("a % that no two hex digits follow");
      bytes = std::string(1, static_cast<char>(byte));
      used = 3;
    } else if (c >= 0x20 && c <= 0x7E) {
      bytes = std::string(1, static_cast<char>(c));
    } else if (const int kana = fs::KatakanaAt(host, i); kana >= 0) {
      bytes = std::string(1, static_cast<char>(kana));
      used = 3;
    } else {
      static sys::Cp932Encoder encoder;
      used = CharacterLength(c);
      std::string sjis;
      if (used == 0 || i + used > host.size() || !encoder.Encode(host.substr(i, used), &sjis) ||
          sjis.size() != 2 ||
          Wide(static_cast<uint8_t>(sjis[0]), static_cast<uint8_t>(sjis[1])) !=
              host.substr(i, used)) {
        return sys::Refused("a character that Shift-JIS lacks");
      }
      bytes = sjis;
    }
    if (length + static_cast<int32_t>(bytes.size()) > room) {
      return sys::Refused("longer than the disk's " + std::to_string(room) + " bytes of " + what);
    }
    for (const char b : bytes) out[length++] = static_cast<uint8_t>(b);
    i += used;
  }
  return {};
}

}  // namespace

std::string HostName(const Name& stored) {
  std::string name = Part(stored.data(), kNameLength);
  if (name.empty()) {
    name = fs::PercentOf(' ');  // a name of blanks
  } else if (fs::IsDeviceName(name)) {
    name = fs::PercentOf(stored[0]) + name.substr(1);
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
  if (sys::Status why = DecodePart(name, stored->data(), kNameLength, "name"); !why.ok()) {
    return why;
  }
  return DecodePart(extension, stored->data() + kNameLength, kExtensionLength, "extension");
}

}  // namespace hu
