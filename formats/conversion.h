// What a format cannot hold of disks, and what it keeps no place for, in
// the words of every command that writes a format of the table: d88conv's
// conversions and d88fs's edits written in NEW's format.
#ifndef FORMATS_CONVERSION_H_
#define FORMATS_CONVERSION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "formats/formats.h"

namespace formats {

// One line a loss that `format` would meet in `disks`, disk `at` being
// image `indices[at]` of the input: "cylinder 3 head 0 R 5: deleted data
// mark", after "image 2: " where more than one disk is written.
std::vector<std::string> LossLines(const Format& format, const std::vector<disk::Disk>& disks,
                                   const std::vector<int32_t>& indices);
// The line after them: "raw cannot hold the above of disk.d88: nothing was
// written", with `inputShown` the input as lines show it.
std::string CannotHoldLine(const Format& format, const std::string& inputShown);
// "disks.d88 holds 2 images and raw one": the start of the refusal where
// `count` disks are more than a file of `format` holds.
std::string TooManyLine(const Format& format, const std::string& inputShown, size_t count);
// What `format` keeps no place for of `disks` (their names, write
// protection, comments), one note a line without its "note: ":
// "raw keeps no disk name: that of image 0 is not written".
std::vector<std::string> Notes(const Format& format, const std::vector<disk::Disk>& disks,
                               const std::vector<int32_t>& indices);

// True where `a` and `b` hold the same sectors (identifiers, flags, data)
// in the same order in each track, a track one lacks being an empty one.
bool SameSectors(const disk::Disk& a, const disk::Disk& b);

}  // namespace formats

#endif  // FORMATS_CONVERSION_H_
