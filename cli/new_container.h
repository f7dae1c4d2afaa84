// How d88put and d88fs write the container they made: through the one safe
// writer (a new temporary file, flushed), read back byte for byte, and only
// then renamed over NEW. Either says its failure in the same words.
#ifndef CLI_NEW_CONTAINER_H_
#define CLI_NEW_CONTAINER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/patched_source.h"
#include "sys/file.h"
#include "sys/new_file.h"
#include "sys/status.h"
#include "text/printer.h"

namespace cli {

// A container of at most this many bytes is read into memory once and takes
// its patches there (WriteContainer); a larger one is never held whole
// (WritePatched), so that memory goes with what a put changes.
inline constexpr int64_t kHeldWholeUpTo = 32 << 20;

// Why `checked`, what NewFile::Check said of the new container's name,
// refuses it, in the words of d88put and d88fs, with `shown` and
// `imageShown` the names as the lines show them; "" where it does not.
std::string Refusal(const sys::WriteResult& checked, const std::string& shown,
                    const std::string& imageShown);

// Writes the `size` bytes at `bytes` as `path` through `output`, which
// Check passed for it under `rules`. *wrote is true once the file is in
// place: a failure after that (the folder not flushed, a temporary left) is
// still a failure, said in the status's lines with `shown` (the name as the
// lines show it).
sys::Status WriteContainer(sys::NewFile& output, const char* path, const std::string& shown,
                           const unsigned char* bytes, size_t size, const sys::OutputRules& rules,
                           bool* wrote);

// The same for the container that `patches` make of `image`, which is not
// held whole: its bytes are copied into the new file by the system (holes
// kept), the patches written over them, and the file read back against the
// image with the patches, piece by piece. Where `image` changed meanwhile
// (another size, another moment of its last change), nothing is put in place.
sys::Status WritePatched(sys::NewFile& output, const char* path, const std::string& shown,
                         sys::InputFile& image, const std::string& imageShown,
                         const std::vector<d88::Patch>& patches, const sys::OutputRules& rules,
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
