// The state of one run that the recognition and the cutting share.
#ifndef D88CUT_RUN_STATE_H_
#define D88CUT_RUN_STATE_H_

#include "d88/d88_image.h"
#include "disks/known_disks.h"

namespace d88cut {

// The run's one reader; its destructor closes the image file at exit.
extern d88::D88Image image;
// The path of the image file, as the command line gave it.
extern const char* imagePath;
// Every read of the run lands at the start of this buffer; it is never cleared.
extern unsigned char transferBuffer[disks::kTransferBufferSize];

}  // namespace d88cut

#endif  // D88CUT_RUN_STATE_H_
