// The file systems that d88fs and d88info know, in one table: each row says
// whether the current disk of a view is one of its volumes, and why not.
#ifndef FS_FILE_SYSTEMS_H_
#define FS_FILE_SYSTEMS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/view.h"

namespace fs {

// What detection found of a volume: its layout in words and its files.
struct Detected {
  std::string why;          // "" where the disk is a volume; otherwise why it is none
  const char* layout = "";  // "PC-8801 2D": how lines and the JSON name it
  int32_t files = 0;        // the entries in use
};

struct FileSystem {
  const char* name;   // "fat8": how options and JSON keys name it
  const char* title;  // "FAT8": how messages name it ("not a FAT8 disk")
  const char* kind;   // "disk BASIC disk": what d88info calls such a disk
  // Reads the current disk of `view` as far as telling whether it is a
  // volume of this file system; reads through the view alone.
  Detected (*detect)(disk::View& view);
};

// Every file system, in the order detection tries them.
const std::vector<FileSystem>& FileSystems();

}  // namespace fs

#endif  // FS_FILE_SYSTEMS_H_
