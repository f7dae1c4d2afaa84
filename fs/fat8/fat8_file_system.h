// FAT8 as a row of the file-system table: its volume and its editor as
// every command sees them, over the volume, chains, names and edits of
// this folder.
#ifndef FS_FAT8_FAT8_FILE_SYSTEM_H_
#define FS_FAT8_FAT8_FILE_SYSTEM_H_

#include "fs/file_system.h"

namespace fat8 {

// The row: "fat8", "FAT8", kinds ascii, machine and basic.
const fs::FileSystem& FileSystem();

}  // namespace fat8

#endif  // FS_FAT8_FAT8_FILE_SYSTEM_H_
