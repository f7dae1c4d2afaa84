// The container formats the commands read, in one table, and the one way
// to open an input: its format is recognised from its content and its
// disks read through that format's reader, as a disk::View.
#ifndef FORMATS_FORMATS_H_
#define FORMATS_FORMATS_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "disk/disk.h"
#include "disk/view.h"
#include "sys/byte_source.h"
#include "sys/file.h"
#include "sys/status.h"

namespace formats {

struct Format {
  const char* name;        // "D88": how messages and options name it
  const char* extensions;  // ".d88 .d77 .d68 .d98": blank-separated, lower case
  // How sure the format is that the bytes of `source` are its own, from
  // what it reads of them (a few bytes, at most its header): 0 not at all;
  // the row that says most wins, the earlier on a tie. A failed read is
  // the reader's to report, so it counts as no.
  int (*recognise)(sys::ByteSource& source);
  // A view of the disks that `source` serves, which must outlive it; a
  // failed read is the view's GetError().
  std::unique_ptr<disk::View> (*read)(sys::ByteSource& source);
  // Appends `disks` in the format to *bytes, or says why it cannot hold them.
  sys::Status (*write)(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);
};

// Every format, D88 first.
const std::vector<Format>& Formats();

// The format whose extensions hold the extension of `path` (any case), or nullptr.
const Format* FormatOfName(const char* path);

// An input as every command but d88cut reads it: the file, its format and
// the view of its disks.
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Opens `path` read-only and reads it in the format its content names: 0,
  // or why it cannot be opened (a directory, a pipe or a device is no input).
  int Open(const char* path);
  // The same for the bytes `source` serves, which must outlive the input.
  int Open(sys::ByteSource& source);
  // Forgets the view and closes the file.
  void Close();

  // Valid after a successful Open, until Close.
  disk::View& GetView() const { return *view; }
  const Format& GetFormat() const { return *format; }
  // The file Open(path) opened.
  sys::InputFile& File() { return file; }

 private:
  sys::InputFile file;
  const Format* format = nullptr;
  std::unique_ptr<disk::View> view;
};

}  // namespace formats

#endif  // FORMATS_FORMATS_H_
