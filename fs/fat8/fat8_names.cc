#include "fs/fat8/fat8_names.h"

#include "fs/host_names.h"

namespace fat8 {
namespace {

constexpr int32_t kNameLength = 6;
constexpr int32_t kExtensionLength = 3;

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
    } else {
      host += fs::PercentOf(byte);
    }
  }
  return host;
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
      byte = fs::PercentAt(host, i);
      if (byte < 0) return sys::Refused("a % that no two hex digits follow");
      used = 3;
    } else if (c >= 0x20 && c <= 0x7E) {
      byte = c;
    } else if (const int kana = fs::KatakanaAt(host, i); kana >= 0) {
      byte = kana;
      used = 3;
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
