// The state of one run that the recognition and the cutting share.
#ifndef TOOL_RUN_STATE_H_
#define TOOL_RUN_STATE_H_

#include <cstdint>

#include "d88/d88_image.h"

namespace d88cut {

// Room for a whole disk: 77 cylinders, 2 heads, 26 sectors of 256 bytes.
inline constexpr int32_t kTransferBufferSize = 77 * 2 * 26 * 256;

// The run's one reader; its destructor closes the image file at exit.
extern d88::D88Image image;
// The path of the image file, as the command line gave it.
extern const char* imagePath;
// Every read of the run lands at the start of this buffer; it is never cleared.
extern unsigned char transferBuffer[kTransferBufferSize];

}  // namespace d88cut

#endif  // TOOL_RUN_STATE_H_
