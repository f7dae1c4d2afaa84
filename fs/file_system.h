// What d88fs and d88info know of a file system, whichever it is: a row of
// the table (how a volume is found on a disk, and how names go between the
// disk and the host), the volume it finds (its files, read as the disk
// holds them) and the editor of a volume (its changes, planned in memory as
// the sectors of the container to write).
#ifndef FS_FILE_SYSTEM_H_
#define FS_FILE_SYSTEM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/view.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace fs {

class Volume;

// A file's name as the disk stores it, byte for byte (padding included).
// Held as a string of bytes: sets and maps of names are ordered by it.
using StoredName = std::string;

struct FileSystem {
  const char* name;   // "fat8": how options and JSON keys name it
  const char* title;  // "FAT8": how messages name it ("not a FAT8 disk")
  const char* kind;   // "disk BASIC disk": what d88info calls such a disk
  // The kinds of file a put may give, as --attr names them: the first is
  // text's, which a new file whose bytes look like text gets when none is
  // given; `binaryKind` is what any other new file gets.
  std::vector<const char*> kinds;
  const char* binaryKind;
  // The current disk of `view` as a volume of this file system, read
  // through the view alone: ok and *volume, or refused with why it is none.
  sys::Status (*open)(disk::View& view, std::unique_ptr<Volume>* volume);
  // "PROG.BAS", "DIR/PROG.BAS": the host's name for a stored name (UTF-8,
  // never empty, no separator but the '/' after a folder's name), one for
  // each stored name, which reads back as it.
  std::string (*hostName)(const StoredName& stored);
  // The stored name that `host` (UTF-8) stands for: ok and *stored, or
  // refused with why the disk cannot hold it.
  sys::Status (*storedName)(const std::string& host, StoredName* stored);
  // True where the machines find a file whatever the case of the name they
  // are given (and storedName gives capitals); false where a name matches
  // byte for byte.
  bool foldsCase;
  // True where a file has a size in bytes (a put stores it so, and a read
  // gives that many); false where a file is whole sectors.
  bool sizedInBytes = false;
};

// A date and time as an entry records it, in the disk's own local time.
struct DateTime {
  bool present = false;   // the entry has one
  bool possible = false;  // a real date: month 1-12, a day the month has, a time of day
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "1993-04-05 12:34:56"; "" where none is present.
std::string DateTimeText(const DateTime& when);

// A field that one file system records of a file and the others do not:
// shown in ls as `text`, in the JSON's object of the file system as `json`.
struct Field {
  std::string key;   // "load": a JSON key
  std::string text;  // "0x8000"
  std::string json;  // "32768", "\"text\"": a JSON value
};

// One directory entry, in use or deleted, with what its chain gives it.
struct Entry {
  int32_t slot = 0;          // its index in the directory
  std::vector<uint8_t> raw;  // the entry as stored
  // The file's name, and for a file in a folder the folders' before it,
  // as the host names them joined by '/' (hostName gives it).
  StoredName name;
  // The folder it is in, as the host names it ("DIR", "DIR/SUB"); "" for the top.
  std::string folder;
  bool directory = false;  // a folder: get makes it on the host, and it has no bytes
  bool deleted = false;
  int32_t attribute = 0;       // as stored
  std::string kind;            // the attribute in words: "basic, read-only"
  int32_t firstCluster = 0;    // as stored
  bool firstFree = false;      // deleted: no file has taken its first cluster since
  std::vector<int32_t> chain;  // the clusters reached, in order
  int64_t size = 0;            // the bytes the chain gives it
  // Why the chain does not end as a file's should; "" when it does.
  std::string problem;
  // The clusters of the chain that another file's reaches too: neither
  // file's for sure, so no edit frees or reuses them.
  std::vector<int32_t> shared;
  DateTime stamp;            // when it was last written, where the entry records it
  std::vector<Field> extra;  // what this file system records besides
};

// The bytes a file's chain gives it, as read.
struct FileRead {
  // Every sector of the chain in order, one that cannot be read filled.
  std::vector<uint8_t> bytes;
  std::vector<disk::Extent> sectors;        // where each sector read lies in the file
  std::vector<disk::FlaggedPiece> flagged;  // `piece` counts in `sectors`
  std::vector<disk::SectorPlace> filled;    // the sectors missing or short, filled
  // "" when every sector of the chain was read; otherwise which were not.
  std::string missing;
  int error = 0;  // a failed read of the file
  // True when the file is all its entry and FAT say: its chain whole, every
  // sector read, none flagged.
  bool whole = false;
};

// Bytes to write at `where` in the container.
struct SectorWrite {
  disk::Extent where;
  std::vector<uint8_t> bytes;
};

// What a put or a removal did, for the line that says it.
struct Done {
  // kChanged: renamed, or its attribute changed.
  enum class Kind { kReplaced, kAdded, kRemoved, kChanged } kind = Kind::kReplaced;
  int32_t attribute = 0;
  std::string words;           // the attribute in words
  std::vector<int32_t> chain;  // the file's clusters as they become (those freed, for kRemoved)
};

// A sector of the volume's own (its directory, a copy of its FAT) that the
// image flags (a CRC error, deleted data): used as read, and rewritten by
// an edit only when the user asks, with the flag cleared.
struct FlaggedMetadata {
  std::string what;  // "directory", "FAT copy 2": "directory sector track 37 (...)"
  disk::SectorPlace place;
  disk::SectorFlags flags;
  disk::Extent where;  // where its data lies in the file
};

class Editor;

// A volume as read from a disk: its shape, its FAT's notes and its entries.
class Volume {
 public:
  virtual ~Volume() = default;

  virtual const FileSystem& System() const = 0;
  // "PC-8801 2D": how lines and the JSON name the layout.
  virtual const char* Layout() const = 0;
  virtual int32_t Cylinders() const = 0;
  virtual int32_t Heads() const = 0;
  virtual int32_t Sectors() const = 0;  // a track's
  virtual int32_t SectorSize() const = 0;
  virtual int32_t Clusters() const = 0;
  virtual int32_t FreeClusters() const = 0;
  // The bytes the clusters of the whole disk hold.
  virtual int64_t Capacity() const = 0;
  // Where the copies of the FAT differ, and the like: said, not refused.
  virtual const std::vector<std::string>& Notes() const = 0;
  // In use and deleted, in slot order.
  virtual const std::vector<Entry>& Entries() const = 0;
  // Its own sectors that the image flags, in the order they lie; none by
  // default, for a file system whose reads trust no sector but its files'.
  virtual const std::vector<FlaggedMetadata>& Flagged() const;

  // Reads the sectors of `entry`'s chain from the current disk of `view`,
  // each one that cannot be read given as a sector of `fill` bytes.
  virtual FileRead Read(disk::View& view, const Entry& entry, uint8_t fill) const = 0;
  // What can still be read of the deleted `entry`: the sectors it points to
  // that no file in use holds, with `missing` saying what is lost. Nothing
  // where another file holds them now.
  virtual FileRead Recover(disk::View& view, const Entry& entry) const = 0;
  // An editor of this volume; `view` is current on its disk while the
  // editor is used. `force` lets read-only files be replaced and removed.
  virtual std::unique_ptr<Editor> Edit(disk::View& view, bool force) const = 0;

  // The files in use (folders are none).
  int32_t Files() const;
  // The entry in use whose stored name is `name`; nullptr for none.
  const Entry* Find(const StoredName& name) const;
};

class Editor {
 public:
  virtual ~Editor() = default;
  // Stores `bytes` as the file `name`; `kind` is one of the file system's
  // kinds, or "" to keep a replaced file's and give a new one the first.
  // Ok and *done, or refused with why.
  virtual sys::Status Put(const StoredName& name, const std::vector<uint8_t>& bytes,
                          const std::string& kind, Done* done) = 0;
  // The date and time that the next new file Put adds gets, where the
  // file system records one (the host file's); a replaced file keeps its own.
  virtual void NextNewFileTime(const DateTime& /*when*/) {}
  // The load and execution addresses (0-0xFFFF; -1 keeps the file's, and a
  // new file's are 0) that the next Put gives its file: refused where the
  // file system records none ("records no load or execution address", to
  // follow its title).
  virtual sys::Status NextFileAddresses(int32_t load, int32_t exec);
  // Frees the file's chain and marks its entry deleted.
  virtual sys::Status Remove(const StoredName& name, Done* done) = 0;
  // Gives the file `name` the name `to`, nothing else: refused where a file
  // has that name already.
  virtual sys::Status Rename(const StoredName& name, const StoredName& to, Done* done) = 0;
  // Gives the file `name` the kind `kind` ("" keeps it) and sets (1) or
  // clears (0) its read-only mark (-1 keeps it); nothing else.
  virtual sys::Status SetAttribute(const StoredName& name, const std::string& kind, int readOnly,
                                   Done* done) = 0;
  // The sectors to write into `container` (what the view reads) for all
  // that was done, those that change alone; none where nothing changes.
  // Failed with the reason where a read of `container` failed.
  virtual sys::Status Writes(sys::ByteSource& container,
                             std::vector<SectorWrite>* writes) const = 0;
  // The volume as the writes make it.
  virtual const Volume& Now() const = 0;
};

// "0x2A", "0x1F3": a cluster or a FAT value, two hex digits at the least.
std::string ClusterText(int32_t value);

}  // namespace fs

#endif  // FS_FILE_SYSTEM_H_
