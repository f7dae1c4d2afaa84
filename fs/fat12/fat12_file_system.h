// The FAT12 row of the file-system table (fs/file_systems.h).
#ifndef FS_FAT12_FAT12_FILE_SYSTEM_H_
#define FS_FAT12_FAT12_FILE_SYSTEM_H_

#include "fs/file_system.h"

namespace fat12 {

const fs::FileSystem& FileSystem();

}  // namespace fat12

#endif  // FS_FAT12_FAT12_FILE_SYSTEM_H_
