// Changes to a FAT8 volume, planned in memory: files put (replacing the
// file of their name, or added) and files removed, as the sectors of the
// container to write. A replaced file keeps its chain as far as it fits, so
// that putting a file back as it was changes nothing; a new one takes the
// lowest free clusters. Every refusal is made before any sector is planned.
#ifndef FS_FAT8_FAT8_EDIT_H_
#define FS_FAT8_FAT8_EDIT_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/view.h"
#include "fs/fat8/fat8.h"
#include "fs/fat8/fat8_names.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace fat8 {

// 256 bytes to write at `where` in the container.
struct SectorWrite {
  disk::Extent where;
  std::array<uint8_t, kSectorSize> bytes;
};

// What a put or a removal did, for the line that says it.
struct Done {
  enum class Kind { kReplaced, kAdded, kRemoved, kChanged } kind = Kind::kReplaced;
  uint8_t attribute = 0;
  std::vector<uint8_t> chain;  // the file's clusters as they become (those freed, for kRemoved)
};

class Editor {
 public:
  // `image` is current on the volume's image and stays so while the editor
  // is used; force lets read-only files be replaced and removed.
  Editor(disk::View& image, const Volume& volume, bool force)
      : reader(image), now(volume), was(volume), forced(force) {}

  // Stores `bytes` as the file `name`; `attribute` is the kind bits to give
  // it (kAttrBasic, kAttrMachine, 0 for ASCII), or -1 to keep a replaced
  // file's and make a new one ASCII. Ok and *done, or refused with why.
  sys::Status Put(const Name& name, const std::vector<uint8_t>& bytes, int attribute, Done* done);
  // Frees the file's chain and marks its entry deleted.
  sys::Status Remove(const Name& name, Done* done);
  // Gives the file `name` the name `to`, nothing else: refused where a file
  // in use has that name already.
  sys::Status Rename(const Name& name, const Name& to, Done* done);
  // Gives the file `name` the kind bits `kind` (-1 keeps them) and sets
  // (1) or clears (0) its read-only bit (-1 keeps it); nothing else.
  sys::Status SetAttribute(const Name& name, int kind, int readOnly, Done* done);

  // The sectors to write into `container` (what the reader reads) for
  // everything done: the files' sectors that change, then the directory's
  // that change and, where anything changes, the three copies of the FAT,
  // equal. None where nothing changes; none, and failed with the reason,
  // where a read of `container` failed.
  sys::Status Writes(sys::ByteSource& container, std::vector<SectorWrite>* writes) const;
  // The volume as the writes make it (its entries' chains walked anew).
  const Volume& Now() const { return now; }

 private:
  // The entry in use named `name`: ok and its index in now.entries (-1 for
  // none), or refused where several have the name.
  sys::Status Named(const Name& name, int32_t* index) const;
  // Ok where `entry` may be changed: not read-only, or forced.
  sys::Status Unlocked(const Entry& entry) const;
  // True when `entry` reads whole as `bytes` padded to its sectors, with
  // `attribute`: a put of them would change nothing.
  bool Holds(const Entry& entry, const std::vector<uint8_t>& bytes, uint8_t attribute) const;
  // The lowest free cluster whose sectors are all there, not yet taken; -1 for none.
  int32_t FreeCluster(const std::vector<bool>& taken) const;

  disk::View& reader;
  Volume now;        // as the changes so far leave it
  const Volume was;  // as it was read
  bool forced;
  std::vector<SectorWrite> data;  // the files' sectors
};

}  // namespace fat8

#endif  // FS_FAT8_FAT8_EDIT_H_
