// Writing one cut file so that the image cannot be written under any name:
// the name is opened without truncating it, and only when the open handle
// shows a regular file that is not the image is the file emptied and written.
#ifndef D88CUT_OUTPUT_FILE_H_
#define D88CUT_OUTPUT_FILE_H_

#include <cstdint>

#include "d88/image_file.h"

namespace d88cut {

enum class WriteStatus {
  kWritten,
  kIsImage,       // the name reaches the image; nothing was changed
  kCreateFailed,  // it cannot be opened, or is no regular file; nothing was changed
  kWriteFailed,   // it could not be emptied, written or closed
};

struct WriteResult {
  WriteStatus status;
  int error;  // the reason, for the failures: errno or d88::kNotRegularFile
};

// Makes the file `name` hold the `length` bytes at `bytes`, created when
// missing; an existing file is replaced whole. `image` is the identity of the
// image being read.
WriteResult WriteCutFile(const char* name, const unsigned char* bytes, int32_t length,
                         const d88::FileIdentity& image);

}  // namespace d88cut

#endif  // D88CUT_OUTPUT_FILE_H_
