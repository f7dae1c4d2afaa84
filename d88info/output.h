// d88info's two ways of saying what it found: lines of text for a person,
// one JSON document for a program. Both say the same facts; each piece is
// returned as UTF-8 for the caller to write, in the order of the calls.
#ifndef D88INFO_OUTPUT_H_
#define D88INFO_OUTPUT_H_

#include <memory>
#include <string>

#include "d88info/examine.h"

namespace d88info {

// The version of the JSON document's layout, its "version": it grows when a
// key changes meaning or goes away; keys may be added without a new version.
inline constexpr int kJsonVersion = 1;

// One way of writing what was found. Each call returns the UTF-8 to write
// next; the calls come as Start, then for each file FileStart, Image for each
// of its images and FileEnd, then End. A form keeps its own place in the
// document (the commas between JSON items).
class Output {
 public:
  virtual ~Output() = default;
  virtual std::string Start() = 0;
  // The file's line and its container's problems; for a file that could not
  // be opened, whatever the form says of it before FileEnd.
  virtual std::string FileStart(const FileReport& file) = 0;
  virtual std::string Image(const ImageReport& image) = 0;
  // Whether the file could be read.
  virtual std::string FileEnd(const FileReport& file) = 0;
  virtual std::string End() = 0;
};

// Lines of text; with `listRecords`, every track's identifiers too.
std::unique_ptr<Output> MakeTextOutput(bool listRecords);
// One JSON document.
std::unique_ptr<Output> MakeJsonOutput();

}  // namespace d88info

#endif  // D88INFO_OUTPUT_H_
