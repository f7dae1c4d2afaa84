// Cutting files out of the current image into the current directory.
#ifndef D88CUT_CUT_FILE_H_
#define D88CUT_CUT_FILE_H_

#include "disks/file_tables.h"
#include "disks/known_disks.h"

namespace d88cut {

// Reads `run` into the transfer buffer and writes the bytes it keeps (its
// `size` bytes after the first `skip`) to the file `name`, announcing it on
// standard output. A run that stops short writes only the bytes that were
// read, and says so on standard error. False when the first sector cannot be
// read: then nothing is printed on standard output and no file is touched,
// though a read failure is reported. False also when `name` is the image
// being read, which is left alone, or when the file cannot be created or
// written; these are reported on standard error and leave the run incomplete.
// A file written that holds sectors the image flags is said to on standard
// error; that leaves the run as it is.
bool CutFile(const char* name, const disks::SectorRun& run);

// Cuts every entry of `table` before its terminator, whatever each cut gives.
void CutFiles(const disks::CutEntry* table);

}  // namespace d88cut

#endif  // D88CUT_CUT_FILE_H_
