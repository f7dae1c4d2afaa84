// A file's sectors read run by run into one FileRead, as every file system
// gives them: each sector that cannot be read is a sector of the fill byte,
// noted, and the read goes on with the next.
#ifndef FS_FILLED_READ_H_
#define FS_FILLED_READ_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk/view.h"
#include "fs/file_system.h"

namespace fs {

class FilledRead {
 public:
  // Sectors of 128 << n bytes (n 0 to 3), a missing one given as `fill`.
  FilledRead(disk::View& view, int32_t n, uint8_t fill);

  // Room for `bytes` in all, where the file's size is known: the bytes are
  // then not moved as they grow.
  void Reserve(size_t bytes) { read.bytes.reserve(bytes); }
  // Appends the `count` sectors from `start` on, all on its track. Nothing
  // more is read once a read of the container has failed.
  void Append(disk::SectorPlace start, int32_t count);

  // What was read, `missing` saying which sectors were filled; `whole` is
  // true when none was filled or flagged and no read failed.
  FileRead Take();

 private:
  disk::View& view;
  int32_t n;
  uint8_t fill;
  bool firstShort = false;              // the first sector filled was there, but short
  std::vector<unsigned char> runBytes;  // a run's bytes, kept from one Append to the next
  FileRead read;
};

}  // namespace fs

#endif  // FS_FILLED_READ_H_
