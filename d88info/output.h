// d88info's two ways of saying what it found: lines of text for a person,
// one JSON document for a program. Both say the same facts; each piece is
// returned as UTF-8 for the caller to write, in the order of the calls.
#ifndef D88INFO_OUTPUT_H_
#define D88INFO_OUTPUT_H_

#include <string>

#include "d88info/examine.h"

namespace d88info {

// The version of the JSON document's layout, its "version": it grows when a
// key changes meaning or goes away; keys may be added without a new version.
inline constexpr int kJsonVersion = 1;

// Text: the file's line and its container's problems, then each image.
std::string TextOfFile(const FileReport& file);
std::string TextOfImage(const ImageReport& image, bool listRecords);

// JSON: the document's start and end, and for each file its start, each of
// its images (the first with first = true) and its end, which says whether
// it could be read.
std::string JsonStart();
std::string JsonEnd();
std::string JsonOfFileStart(const FileReport& file, bool first);
std::string JsonOfImage(const ImageReport& image, bool first);
std::string JsonOfFileEnd(const FileReport& file);

}  // namespace d88info

#endif  // D88INFO_OUTPUT_H_
