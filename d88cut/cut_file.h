// Cutting files out of the current image into the current directory.
#ifndef D88CUT_CUT_FILE_H_
#define D88CUT_CUT_FILE_H_

#include <cstdint>

#include "disks/file_tables.h"

namespace d88cut {

// Reads skip + size bytes of sectors from (track, c, h, r, n) onward into the
// transfer buffer and writes the `size` bytes after the first `skip` to the
// file `name`, announcing it on standard output. False, with nothing printed
// or written, when the first sector cannot be read; false also when `name` is
// the image being read, which is left alone, or when the file cannot be
// created or written; these are reported on standard error. A run that stops
// short writes only the bytes that were read, and says so.
bool CutFile(const char* name, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
             int32_t skip, int32_t size);

// Cuts every entry of `table` before its terminator, whatever each cut gives.
void CutFiles(const disks::CutEntry* table);

}  // namespace d88cut

#endif  // D88CUT_CUT_FILE_H_
