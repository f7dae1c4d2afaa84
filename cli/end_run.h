// The end of a run of d88put and d88fs, which is the command line's: it
// prints what the run came to and picks the exit status.
#ifndef CLI_END_RUN_H_
#define CLI_END_RUN_H_

#include <string>

#include "sys/status.h"
#include "text/printer.h"

namespace cli {

// How d88put and d88fs end a run: `status`'s lines on stderr, each as
// `command`'s own, standard output finished, and the exit status. Where a
// line of the report was lost after the new file `shownNew` was put in place
// (`wrote`), stderr says that it was; where a standard stream was the image
// and got nothing (`keptOff`), a run that went well is still incomplete.
int EndRun(text::Printer& printer, const char* command, const sys::Status& status, bool wrote,
           const std::string& shownNew, bool keptOff);

}  // namespace cli

#endif  // CLI_END_RUN_H_
