// Changes to a Hu-BASIC volume's root directory, planned in memory: files
// put (replacing the file of their name, or added), removed, renamed and
// given a mode, as the sectors of the container to write. A replaced file
// keeps its chain as far as it fits, its entry's date, time, addresses and
// password, and the bytes past its end in a last sector it keeps, so that
// putting a file back as it was gives the disk's bytes again; a new one
// takes the lowest free clusters, zeros past its end. Every refusal is made
// before any sector is planned.
#ifndef FS_HU_HU_EDIT_H_
#define FS_HU_HU_EDIT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/view.h"
#include "fs/file_system.h"
#include "fs/hu/hu.h"
#include "fs/hu/hu_names.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace hu {

// What a put or a removal did, for the line that says it.
struct Done {
  enum class Kind { kReplaced, kAdded, kRemoved, kChanged } kind = Kind::kReplaced;
  uint8_t mode = 0;
  std::vector<int32_t> chain;  // the file's clusters as they become (those freed, for kRemoved)
};

class Editor {
 public:
  // `image` is current on the volume's image and stays so while the editor
  // is used; force lets read-only files be replaced and removed.
  Editor(disk::View& image, const Volume& volume, bool force)
      : reader(image), now(volume), was(volume), forced(force) {}

  // Each change takes the directory it is made in by its cluster, `parent`:
  // -1 for the root, or a subdirectory's, which must have been read whole.

  // Stores `bytes` as the file `name`; `kind` is the kind bits to give
  // it (kModeAscii, kModeBinary, kModeBasic), or -1 to keep a replaced
  // file's and make a new one ASCII. A replaced ASCII file that records 0
  // bytes keeps recording 0 where `bytes` end at their first 0x1A, as the
  // file is then read. Ok and *done, or refused with why.
  sys::Status Put(const Name& name, const std::vector<uint8_t>& bytes, int kind, Done* done,
                  int32_t parent = -1);
  // The date and time the next new file a put adds gets (zeros, none, until
  // given); a replaced file keeps its own.
  void NextNewFileStamp(const Stamp& stamp) { nextStamp = stamp; }
  // The load and execution addresses the next put gives its file, new or
  // replaced (-1 keeps a replaced file's; a new file's are 0 unless given).
  void NextAddresses(int32_t load, int32_t exec) {
    nextLoad = load;
    nextExec = exec;
  }
  // Frees the file's chain and marks its entry deleted.
  sys::Status Remove(const Name& name, Done* done, int32_t parent = -1);
  // Gives the file `name` the name `to`, nothing else: refused where a file
  // in use has that name already.
  sys::Status Rename(const Name& name, const Name& to, Done* done, int32_t parent = -1);
  // Gives the file `name` the kind bits `kind` (-1 keeps them) and sets (1)
  // or clears (0) its read-only bit (-1 keeps it); nothing else.
  sys::Status SetAttribute(const Name& name, int kind, int readOnly, Done* done,
                           int32_t parent = -1);

  // The sectors to write into `container` (what the reader reads) for
  // everything done: the files' sectors that change, then the directory's
  // and the FAT's that change, both halves of each FAT sector from the
  // same table. None where nothing changes; none, and failed with the
  // reason, where a read of `container` failed.
  sys::Status Writes(sys::ByteSource& container, std::vector<fs::SectorWrite>* writes) const;
  // The volume as the writes make it.
  const Volume& Now() const { return now; }

 private:
  // The root entry in use named `name`: ok and its index in now.entries
  // (-1 for none), or refused where several have the name.
  sys::Status Named(const Name& name, int32_t parent, int32_t* index) const;
  // Ok where `entry` may be changed: not read-only, or forced.
  sys::Status Unlocked(const Entry& entry) const;
  // The lowest free cluster whose sectors are all there, whole and not
  // flagged, not yet taken; -1 for none.
  int32_t FreeCluster(const std::vector<bool>& taken) const;
  // True when logical sector `logical` is there, whole and not flagged; its
  // bytes into `bytes` and its place into *where.
  bool Sound(int32_t logical, uint8_t* bytes, disk::Extent* where) const;
  // Writes `entry`'s raw bytes into its directory's.
  void Store(const Entry& entry);

  disk::View& reader;
  Volume now;        // as the changes so far leave it
  const Volume was;  // as it was read
  bool forced;
  Stamp nextStamp;
  int32_t nextLoad = -1, nextExec = -1;  // -1: the file's own
  std::vector<fs::SectorWrite> data;     // the files' sectors
};

}  // namespace hu

#endif  // FS_HU_HU_EDIT_H_
