// Changes to a FAT12 volume, planned in memory: files put (replacing the
// file of their path, or added to the root or an existing folder) and files
// removed, as the sectors of the container to write; a full folder grows by
// a cluster. A replaced file keeps
// its chain as far as it fits, its entry's date, time and attributes; a new
// one takes the lowest free clusters. The bytes past a file's end in its
// last sector stay as they were where the file keeps that sector, and are
// zeros in a new one. Every refusal is made before any sector is planned.
#ifndef FS_FAT12_FAT12_EDIT_H_
#define FS_FAT12_FAT12_EDIT_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk/view.h"
#include "fs/fat12/fat12.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace fat12 {

// What a put or a removal did.
struct Done {
  enum class Kind { kReplaced, kAdded, kRemoved, kChanged } kind = Kind::kReplaced;
  uint8_t attribute = 0;
  std::vector<int32_t> chain;  // the file's clusters as they become (those freed, for kRemoved)
};

// Bytes to write at `where` in the container: one sector.
struct SectorWrite {
  disk::Extent where;
  std::vector<uint8_t> bytes;
};

class Editor {
 public:
  // `image` is current on the volume's disk while the editor is used;
  // force lets read-only files be replaced and removed.
  Editor(disk::View& image, const Volume& volume, bool force)
      : reader(image), now(volume), was(volume), forced(force) {}

  // Stores `bytes` as the file `path` (stored names joined by '/'), with
  // the attribute bits `set` and `clear` changed (a new file: `set` alone).
  sys::Status Put(const std::string& path, const std::vector<uint8_t>& bytes, uint8_t set,
                  uint8_t clear, Done* done);
  // Frees the file's chain and marks its entry, and its long-name pieces,
  // deleted; a folder only when it holds nothing.
  sys::Status Remove(const std::string& path, Done* done);
  // Gives the file `path` the name `to` in the same folder.
  sys::Status Rename(const std::string& path, const std::string& to, Done* done);
  // Changes the attribute bits `set` and `clear` of the file `path`.
  sys::Status SetAttribute(const std::string& path, uint8_t set, uint8_t clear, Done* done);
  // The date and time (as stored) that the next new file gets.
  void NextNewFileStamp(Stamp stamp) { newStamp = stamp; }

  // The sectors to write into `container` for everything done: the files'
  // that change, the directories' that change and, where anything changes,
  // every copy of the FAT, alike. None where nothing changes; failed with
  // the reason where a read of `container` failed.
  sys::Status Writes(sys::ByteSource& container, std::vector<SectorWrite>* writes) const;
  // The volume as the writes make it.
  const Volume& Now() const { return now; }

 private:
  // The index in now.entries of the entry in use at `path`; -1 for none.
  int32_t Index(const std::string& path) const;
  sys::Status Unlocked(const Entry& entry) const;
  // Ok where the folder of slot `parent` (-1: the root) and every folder
  // it is in read as sound: a damaged one's entries may lie in another
  // file's clusters, so that writing one would change that file.
  sys::Status FolderSound(int32_t parent) const;
  // Ok where the FAT and the directory sector `sector` may be rewritten.
  sys::Status Writable(int32_t sector) const;
  // The logical sectors of the directory that the folder of slot `parent`
  // is (-1: the root), and the entries it has room for.
  std::vector<int32_t> DirectorySectors(int32_t parent, int32_t* room) const;
  // The bytes of metadata or data sector `logical` as the edits leave it.
  sys::Status Sector(int32_t logical, std::vector<uint8_t>** bytes);
  // The lowest free cluster whose sectors are all there, not in `taken`; -1 for none.
  int32_t FreeCluster(const std::vector<bool>& taken) const;
  // Writes the entry's raw bytes into its directory sector.
  sys::Status Store(const Entry& entry);
  // Marks deleted the long-name pieces just before `entry` in its directory
  // that carry its short name's checksum, up to the first that does not or
  // whose sector may not be rewritten.
  void DropLongName(const Entry& entry);
  // Walks every chain and folder again after an edit.
  void Refresh();

  disk::View& reader;
  Volume now;        // as the changes so far leave it
  const Volume was;  // as it was read
  bool forced;
  Stamp newStamp;
  std::map<int32_t, std::vector<uint8_t>> sectors;  // by logical sector: as they become
  std::map<int32_t, disk::Extent> places;           // where each of them lies in the container
};

}  // namespace fat12

#endif  // FS_FAT12_FAT12_EDIT_H_
