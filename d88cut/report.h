// The tool's messages on standard error.
#ifndef D88CUT_REPORT_H_
#define D88CUT_REPORT_H_

namespace d88cut {

// Writes a message to standard error once standard output's pending lines are
// out, so that a log of both streams reads in the order things happened.
void Report(const char* format, ...);

// Reports the image's first read failure with the system's reason, the first
// time it is seen; later calls say nothing.
void ReportReadError();

}  // namespace d88cut

#endif  // D88CUT_REPORT_H_
