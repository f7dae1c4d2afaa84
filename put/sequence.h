// The one sequence of a put, which d88put and d88fs's put and rm run: the
// new file's name checked before anything is read, the image opened and
// read, the command's plan made on it, the new file checked by its bytes,
// the container made held against what the commands read, and only then
// written, read back and renamed into place. A command brings only its own
// steps: what it opens, what it refuses of the new file, its patches and
// its check of the container made. Where the image or NEW is of another
// format than D88, the sequence alone reads the one and writes the other:
// the command sees D88 containers only.
#ifndef PUT_SEQUENCE_H_
#define PUT_SEQUENCE_H_

#include <functional>
#include <string>
#include <vector>

#include "d88/patched_source.h"
#include "sys/byte_source.h"
#include "sys/new_file.h"
#include "sys/status.h"
#include "text/printer.h"

namespace put {

// Where the new file is checked by its bytes (a file of the image's size
// and bytes may be the image seen another way).
enum class BytesCheck {
  // Before the plan; a file that holds the image's bytes is refused only
  // once the container made passed the command's check.
  kBeforePlan,
  // Once the plan is made, before the container made is checked.
  kAfterPlan,
};

// What a command brings to the sequence. Each step that says a line, or a
// status that is not ok, ends the run with it.
struct Command {
  // Opens what the command reads of its own, once the new file's name is
  // not empty and before the image is opened: ok, or the refusal.
  std::function<sys::Status()> openOwn = [] { return sys::Status(); };
  // The command's own refusal of `output`, the new file as its name
  // passed the rules (one of the files it reads, say), or ok.
  std::function<sys::Status(const sys::NewFile& output)> refuseNew;
  // Plans the patches of the put on `given`, the container as read.
  std::function<sys::Status(sys::ByteSource& given, std::vector<d88::Patch>* patches)> plan;
  // Holds `made`, the container that the patches make, against what the
  // commands read of the one given.
  std::function<sys::Status(sys::ByteSource& made)> check;
  BytesCheck bytesCheck = BytesCheck::kAfterPlan;
  // True where the host's denial of NEW (no permission, a read-only file
  // system) is a failure rather than a refusal.
  bool deniedFails = false;
  bool write = true;  // false for a dry run: every check, nothing written
  // False reads the image as D88 and writes NEW as D88 (d88put). True reads
  // the image in the format of the table its content names and serves
  // `plan` and `check` its D88 form; NEW is written in the format its
  // extension names, or else the image's, and refused where that format
  // cannot hold the container made or would read back otherwise.
  bool anyFormat = false;
  // The program's name, before a note of what NEW's format keeps no place for.
  const char* program = "";
};

// What a run of the sequence came to.
struct Outcome {
  sys::Status status;
  bool wrote = false;    // the new file was renamed into place
  bool keptOff = false;  // a standard stream was the image, and got nothing
};

// Puts `command`'s patches into a copy of `imagePath`, never writing it,
// and writes that as `newPath`. Every refusal is made before anything is
// written; the refusals and failures are said in the status's lines.
Outcome Run(text::Printer& printer, const char* imagePath, const char* newPath,
            const Command& command);

}  // namespace put

#endif  // PUT_SEQUENCE_H_
