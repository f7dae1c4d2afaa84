// What the commands call the known disks (disks/known_disks.h) in their
// English lines and in d88info's text, found by each disk's key.
#ifndef TEXT_DISK_WORDS_H_
#define TEXT_DISK_WORDS_H_

#include <string_view>

namespace text {

// "the system disk (Disk A)" for the key "system"; nullptr for a key that has
// no words (a test holds every known disk against this).
const char* DiskDescription(std::string_view key);

}  // namespace text

#endif  // TEXT_DISK_WORDS_H_
