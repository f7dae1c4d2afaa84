// Hu-BASIC as a row of the file-system table: its volume and its editor as
// every command sees them, over the volume, chains, names and edits of
// this folder. The commands see the root directory's entries.
#ifndef FS_HU_HU_FILE_SYSTEM_H_
#define FS_HU_HU_FILE_SYSTEM_H_

#include "fs/file_system.h"

namespace hu {

// The row: "hu", "Hu-BASIC", kinds ascii, binary and basic.
const fs::FileSystem& FileSystem();

}  // namespace hu

#endif  // FS_HU_HU_FILE_SYSTEM_H_
