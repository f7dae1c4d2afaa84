// How d88put and d88fs write the container they made: through the one safe
// writer (a new temporary file, flushed), read back byte for byte, and only
// then renamed over NEW. Either says its failure in the same words.
#ifndef CLI_NEW_CONTAINER_H_
#define CLI_NEW_CONTAINER_H_

#include <cstddef>
#include <string>

#include "sys/new_file.h"
#include "sys/status.h"
#include "text/printer.h"

namespace cli {

// Writes the `size` bytes at `bytes` as `path` through `output`, which
// Check passed for it under `rules`. *wrote is true once the file is in
// place: a failure after that (the folder not flushed, a temporary left) is
// still a failure, said in the status's lines with `shown` (the name as the
// lines show it).
sys::Status WriteContainer(sys::NewFile& output, const char* path, const std::string& shown,
                           const unsigned char* bytes, size_t size, const sys::OutputRules& rules,
                           bool* wrote);

// The line for a temporary file that `written` says was left, or "".
std::string LeftLine(const sys::WriteResult& written);

// How d88put and d88fs end a run: `status`'s lines on stderr, each as
// `command`'s own, standard output finished, and the exit status. Where a
// line of the report was lost after the new file `shownNew` was put in place
// (`wrote`), stderr says that it was; where a standard stream was the image
// and got nothing (`keptOff`), a run that went well is still incomplete.
int EndRun(text::Printer& printer, const char* command, const sys::Status& status, bool wrote,
           const std::string& shownNew, bool keptOff);

}  // namespace cli

#endif  // CLI_NEW_CONTAINER_H_
