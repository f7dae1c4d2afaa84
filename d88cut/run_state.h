// The state of d88cut that the recognition and the cutting share.
#ifndef D88CUT_RUN_STATE_H_
#define D88CUT_RUN_STATE_H_

#include "d88/d88_image.h"
#include "disks/known_disks.h"
#include "text/console.h"

namespace d88cut {

// The program's one reader; its destructor closes the image file at exit.
extern d88::D88Image image;
// Every read lands at the start of this buffer; it is never cleared.
extern unsigned char transferBuffer[disks::kTransferBufferSize];

// What one run has learnt so far. Run sets it anew at its start, so that a
// second run in the same process is a fresh one.
struct RunState {
  bool readFailureReported = false;
  // Something that the image holds was not written: a read failed, a file
  // could not be created, written or closed or was the image, or a line of
  // the run's own was lost.
  bool incomplete = false;
  // The reason the first line on standard output was lost; 0 while none is.
  int outputError = 0;
  // What standard output and standard error take, as they were when the run began.
  text::Sink outputSink = text::Sink::kBytes;
  text::Sink errorSink = text::Sink::kBytes;
};
extern RunState runState;

}  // namespace d88cut

#endif  // D88CUT_RUN_STATE_H_
