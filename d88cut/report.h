// The tool's lines on standard output and its messages on standard error.
#ifndef D88CUT_REPORT_H_
#define D88CUT_REPORT_H_

#include "d88cut/messages.h"

namespace d88cut {

// Both write `message` with printf's arguments in the form that the stream
// takes (see text::SinkOf): its Shift-JIS bytes to a pipe or a file, UTF-8 to
// a terminal or console that would not show them.

// Writes a line to standard output. A line that is lost leaves the run
// incomplete; the first loss is reported once the run is done.
void Print(Message message, ...);

// Writes a message to standard error once standard output's pending lines are
// out, so that a log of both streams reads in the order things happened. A
// message that is lost leaves the run incomplete.
void Report(Message message, ...);

// Reports the image's first read failure with the system's reason, the first
// time it is seen in a run; later calls say nothing.
void ReportReadError();

// Writes out standard output and reports a line of it that was lost.
void FinishOutput();

}  // namespace d88cut

#endif  // D88CUT_REPORT_H_
