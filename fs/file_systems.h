// The file systems that d88fs and d88info know, in one table: each row
// finds its volumes on a disk, and says why a disk is none of them.
#ifndef FS_FILE_SYSTEMS_H_
#define FS_FILE_SYSTEMS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/view.h"
#include "fs/file_system.h"

namespace fs {

// Every file system, in the order detection tries them.
const std::vector<const FileSystem*>& FileSystems();

// "FAT8", "FAT8 or FAT12", "FAT8, FAT12 or Hu-BASIC": the titles of the table, for "not a ...
// disk".
std::string Titles();

// The current disk of `view` as a volume of the first file system that
// takes it: ok and *volume, or refused with why it is none (the first
// row's reason).
sys::Status OpenVolume(disk::View& view, std::unique_ptr<Volume>* volume);

// `name` with its ASCII letters as capitals: how a host or a file system
// that folds case compares names.
std::string FoldedCase(std::string name);

// True when `given` is a pattern: it holds `*` or `?`.
bool IsPattern(const std::string& given);

// The entries in use of `volume` that `given` names, in slot order: a
// pattern (`*` any run of characters, `?` one) matches host names, a name
// the stored name it stands for; patterns without regard to case where the
// file system folds it. None where `given` is a name the disk cannot hold.
// With `deleted`, the deleted entries too.
std::vector<const Entry*> Matching(const Volume& volume, const std::string& given,
                                   bool deleted = false);

// The host name of an entry in use whose name differs from `given` only in
// case, where the file system does not fold it; "" for none.
std::string Resembling(const Volume& volume, const std::string& given);

// What detection found of a volume: its layout in words, its files, and
// the file whose data holds the byte asked of.
struct Detected {
  const char* layout = "";  // "PC-8801 2D": how lines and the JSON name it
  int32_t files = 0;        // the entries in use
  std::string holder;       // the host name of that file; "" for none
};

// Whether the current disk of `view` is a volume of `system`: ok and
// *found, or refused with why it is none. Where `position` is a byte of
// the container (not -1), found->holder is the file in use whose sectors
// hold it.
sys::Status Detect(const FileSystem& system, disk::View& view, int64_t position, Detected* found);

}  // namespace fs

#endif  // FS_FILE_SYSTEMS_H_
