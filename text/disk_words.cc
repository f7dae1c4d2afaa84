#include "text/disk_words.h"

namespace text {
namespace {

struct DiskWords {
  std::string_view key;
  const char* description;
};

constexpr DiskWords kDiskWords[] = {
    {"system", "the system disk (Disk A)"},
    {"excite", "the Excite disk (Disk B)"},
    {"user", "a user disk"},
};

}  // namespace

const char* DiskDescription(std::string_view key) {
  for (const DiskWords& words : kDiskWords) {
    if (words.key == key) return words.description;
  }
  return nullptr;
}

}  // namespace text
