#include "put/sequence.h"

#include <cstdint>
#include <limits>

#include "put/container.h"
#include "sys/file.h"
#include "text/console.h"

namespace put {
namespace {

// The reader reads no position past this, so nothing larger can be put into.
constexpr int64_t kMaxContainer = std::numeric_limits<int32_t>::max();

// One run: its names as the lines show them, the image and the new file.
class Sequence {
 public:
  Sequence(const char* imagePath, const char* path, const Command& steps)
      : newPath(path),
        imageShown(text::ShowUtf8(imagePath)),
        newShown(text::ShowUtf8(path)),
        command(steps) {}

  // The refusals that the names alone call for, before the image is read:
  // opens what the command reads of its own and the image (kept off the
  // standard streams of `printer`, *keptOff where one was it), and checks
  // the new file by what it is.
  sys::Status Open(const char* imagePath, text::Printer& printer, bool* keptOff);
  // Reads the container, has the command plan its patches and check the
  // container they make, and checks the new file by its bytes.
  sys::Status Plan(Container& container, std::vector<d88::Patch>* patches);
  // Writes the container made as the new file; *wrote once it is in place.
  sys::Status Write(Container& container, bool* wrote);

  sys::InputFile& Image() { return input; }

 private:
  // The refusal of the new file that Check said in `checked`.
  sys::Status RefusedNew(const sys::WriteResult& checked) const {
    sys::Status refused = Refusal(checked, newShown, imageShown);
    if (command.deniedFails && sys::IsDenial(checked.error)) {
      refused.kind = sys::Status::Kind::kFailed;
    }
    return refused;
  }

  const char* newPath;
  const std::string imageShown;
  const std::string newShown;
  const Command& command;
  sys::InputFile input;
  sys::NewFile output;
  sys::OutputRules rules;
};

sys::Status Sequence::Open(const char* imagePath, text::Printer& printer, bool* keptOff) {
  if (newPath[0] == '\0') return sys::Refused("the new file's name is empty");
  if (sys::Status refusal = command.openOwn(); !refusal.ok()) return refusal;
  if (const int error = input.Open(imagePath)) {
    return sys::Refused(imageShown + ": " + sys::ErrorText(error));
  }
  // A standard stream opened on the image gets nothing.
  *keptOff = printer.KeepOff({input.Identity()});
  // Every check on the new file by what it is comes before anything is read
  // or written; the one by its bytes, which compares a file of the image's
  // size with it, follows once the image is read.
  rules.image = &input;
  rules.sync = true;
  rules.compareBytes = false;
  if (const sys::WriteResult checked = output.Check(newPath, rules); !checked.ok()) {
    return RefusedNew(checked);
  }
  if (sys::Status refusal = command.refuseNew(output); !refusal.ok()) return refusal;
  if (input.Size() > kMaxContainer) {
    return sys::Refused(imageShown + ": larger than 2 GiB, more than a container can hold");
  }
  return {};
}

sys::Status Sequence::Plan(Container& container, std::vector<d88::Patch>* patches) {
  if (const int error = container.Read()) {
    return {sys::Status::Kind::kFailed, error, imageShown + ": " + sys::ErrorText(error)};
  }
  sys::ByteSource& given = container.Given();
  // A file of the image's bytes may be the image seen another way: it is
  // never replaced.
  rules.image = &given;
  rules.compareBytes = true;
  sys::WriteResult checked;
  if (command.bytesCheck == BytesCheck::kBeforePlan) {
    checked = output.Check(newPath, rules);
    if (!checked.ok() && checked.status != sys::WriteStatus::kHoldsImage) {
      return RefusedNew(checked);
    }
  }
  if (sys::Status planned = command.plan(given, patches); !planned.ok()) return planned;
  if (command.bytesCheck == BytesCheck::kAfterPlan) {
    checked = output.Check(newPath, rules);
    if (!checked.ok()) return RefusedNew(checked);
  }
  if (sys::Status same = command.check(container.Made(*patches)); !same.ok()) return same;
  if (!checked.ok()) return RefusedNew(checked);
  return {};
}

sys::Status Sequence::Write(Container& container, bool* wrote) {
  rules.image = &input;
  return container.Write(output, newPath, newShown, imageShown, rules, wrote);
}

}  // namespace

Outcome Run(text::Printer& printer, const char* imagePath, const char* newPath,
            const Command& command) {
  Outcome outcome;
  Sequence sequence(imagePath, newPath, command);
  outcome.status = sequence.Open(imagePath, printer, &outcome.keptOff);
  if (!outcome.status.ok()) return outcome;
  // What a put changes is planned as patches. A container of a few disks is
  // read into memory once and takes them there; a larger one is read where
  // it lies, and the new container is the image with the patches, copied by
  // the system: it is never made in memory.
  Container container(sequence.Image());
  std::vector<d88::Patch> patches;
  outcome.status = sequence.Plan(container, &patches);
  if (!outcome.status.ok() || !command.write) return outcome;
  outcome.status = sequence.Write(container, &outcome.wrote);
  return outcome;
}

}  // namespace put
