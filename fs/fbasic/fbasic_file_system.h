// F-BASIC as a row of the file-system table: its volume and its editor as
// every command sees them, over the volume and chains of fbasic.h.
#ifndef FS_FBASIC_FBASIC_FILE_SYSTEM_H_
#define FS_FBASIC_FBASIC_FILE_SYSTEM_H_

#include "fs/file_system.h"

namespace fbasic {

// The row: "fbasic", "F-BASIC", kinds ascii, basic, data, random, machine.
const fs::FileSystem& FileSystem();

}  // namespace fbasic

#endif  // FS_FBASIC_FBASIC_FILE_SYSTEM_H_
