#include "fs/fat8/fat8_names.h"

#include <algorithm>
#include <vector>

#include "fs/host_names.h"

namespace fat8 {
namespace {

constexpr int32_t kNameLength = 6;
constexpr int32_t kExtensionLength = 3;

// Decodes one part of a host name into at most `room` bytes at `out`;
// refused with why it cannot be.
sys::Status DecodePart(const std::string& host, uint8_t* out, int32_t room, int32_t* length,
                       const char* what) {
  std::vector<uint8_t> bytes;
  bool tooLong = false;
  if (sys::Status why = fs::DecodeHostPart(host, static_cast<size_t>(room), &bytes, &tooLong);
      !why.ok()) {
    return why;
  }
  if (tooLong) {
    return sys::Refused(std::string("longer than the disk's ") +
                        (room == kNameLength ? "six" : "three") + " characters of " + what);
  }
  std::copy(bytes.begin(), bytes.end(), out);
  *length = static_cast<int32_t>(bytes.size());
  return {};
}

}  // namespace

std::string HostName(const Name& stored) {
  // The dot parts the name from the extension, so a stored one is escaped.
  std::string name = fs::HostPart(stored.data(), kNameLength, ".");
  if (name.empty()) {
    name = fs::Percent(' ');  // a name of blanks
  } else if (fs::DeviceName(name)) {
    name = fs::Percent(stored[0]) + name.substr(1);
  }
  const std::string extension = fs::HostPart(stored.data() + kNameLength, kExtensionLength, ".");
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
