// The container formats the commands read, in one table, and the one way
// to open an input: its format is recognised from its content and its
// disks read through that format's reader, as a disk::View.
#ifndef FORMATS_FORMATS_H_
#define FORMATS_FORMATS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "disk/disk.h"
#include "disk/view.h"
#include "formats/loss.h"
#include "formats/raw.h"
#include "sys/byte_source.h"
#include "sys/file.h"
#include "sys/status.h"

namespace formats {

struct Format {
  const char* name;        // "D88": how messages and options name it
  const char* extensions;  // ".d88 .d77 .d68 .d98": blank-separated, lower case
  // How sure the format is that the bytes of `source` are its own, from
  // what it reads of them (at most its first 4,096 bytes, of which it is
  // served those alone, with the input's size): 0 not at all;
  // the row that says most wins, the earlier on a tie. A failed read is
  // the reader's to report, so it counts as no. D88 says 1 of anything,
  // a dump's size 2, a header whose file's size disagrees 3 (a geometry
  // the user gives says more), any other header more.
  int (*recognise)(sys::ByteSource& source);
  // Appends the disks `source` holds to *disks: refused, with why, where
  // the container's fields do not describe its bytes; failed on a read.
  sys::Status (*read)(sys::ByteSource& source, std::vector<disk::Disk>* disks);
  // What the format cannot hold of `disk`, each place once per loss; the
  // container's metadata (name, write protection, comment) is no loss.
  std::vector<Loss> (*losses)(const disk::Disk& disk);
  // Appends `disks` in the format to *bytes, or says why it cannot hold
  // them; of a disk it writes what it can hold.
  sys::Status (*write)(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);
  int32_t maxDisks;      // disks one file holds
  bool keepsName;        // a disk's name
  bool keepsProtection;  // a disk's write protection
  bool keepsComment;     // a disk's comment
};

// Every format, D88 first.
const std::vector<Format>& Formats();
// The D88 row.
const Format& D88Format();
// The raw dumps' row, which Input reads in a geometry beside the bytes.
const Format& RawFormat();

// The format whose extensions hold the extension of `path` (any case), or nullptr.
const Format* FormatOfName(const char* path);
// The format called `name` (any case), or whose extensions hold ".name"; nullptr for none.
const Format* FormatCalled(const std::string& name);
// "D88, raw, FDI, ...": every format's name, as a message lists what is read.
std::string FormatNames();
// "an" before a name spoken as a vowel ("an IMD file", "an FDI file"),
// else "a" ("a D88 file", "a raw dump").
const char* Article(const Format& format);

// The row whose recogniser says most of `source`: D88 where none claims it.
const Format& RecognisedFormat(sys::ByteSource& source);
// The row Input::Open, without a geometry, reads `source` with: the
// recognised one, or D88 where that row's reader refuses the bytes and
// they look like a D88 file. It may read the whole source.
const Format& FormatReadBack(sys::ByteSource& source);

// What beside its bytes an input is read with.
struct Reading {
  // Every format of the table; false reads D88 alone, as d88put does.
  bool anyFormat = false;
  // The input's name, whose extension settles a raw dump's ambiguous sizes.
  const char* path = nullptr;
  // A raw dump's geometry, over its size's: an input that no format with a
  // header that fits the file claims, and that does not look like a D88
  // file, is read as a dump of this geometry where its size is one.
  const Geometry* geometry = nullptr;
};

// An input as every command but d88cut reads it: the file, its format and
// the view of its disks. A D88 file is read where it lies; a file of any
// other format is read as disks and served as the D88 container that holds
// them, in memory, with the file's identity, so that the sectors' places
// are places of that container.
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Opens `path` read-only and reads it in the format its content names: 0,
  // or why it cannot be opened or read (a directory, a pipe or a device is
  // no input). A container whose fields lie opens with 0 and an empty view;
  // Refusal() says why. Bytes that the named format refuses but that look
  // like a D88 file (a disk named "IMD ...") are read as D88.
  int Open(const char* path, const Reading& reading = {});
  // The same for the bytes `source` serves, which must outlive the input.
  int Open(sys::ByteSource& source, const Reading& reading = {});
  // Forgets the view and closes the file.
  void Close();

  // Valid after a successful Open, until Close.
  disk::View& GetView() const { return *view; }
  const Format& GetFormat() const { return *format; }
  // Ok, or why the format's reader refused the container.
  const sys::Status& Refusal() const { return refusal; }
  // The disks as the format's reader read them, for a format other than
  // D88 (their comments, which the D88 form cannot hold); empty for D88.
  const std::vector<disk::Disk>& ReadDisks() const { return disks; }
  // The bytes of the D88 form of those disks, which the view reads; empty
  // for D88.
  const std::vector<uint8_t>& Form() const { return held; }
  // The same, handed over rather than copied: ReadDisks() is empty after.
  std::vector<disk::Disk> TakeDisks() { return std::move(disks); }
  // The D88 container of those disks that the view reads, handed over: what
  // d88::WriteD88 makes of them, empty for D88. Only just before Close.
  std::vector<uint8_t> TakeD88Form() { return std::move(held); }
  // The file Open(path) opened.
  sys::InputFile& File() { return file; }

 private:
  sys::InputFile file;
  const Format* format = nullptr;
  std::unique_ptr<disk::View> view;
  sys::Status refusal;
  std::vector<disk::Disk> disks;
  std::vector<uint8_t> held;  // the D88 form of `disks`
  std::unique_ptr<sys::ByteSource> memory;
};

}  // namespace formats

#endif  // FORMATS_FORMATS_H_
