#include "put/sequence.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "d88/memory_source.h"
#include "formats/conversion.h"
#include "formats/formats.h"
#include "formats/raw.h"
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
  Sequence(const char* image, const char* path, const Command& steps, text::Printer& lines)
      : imagePath(image),
        newPath(path),
        imageShown(text::ShowUtf8(image)),
        newShown(text::ShowUtf8(path)),
        command(steps),
        printer(lines) {}

  // The refusals that the names alone call for, before the image is read:
  // opens what the command reads of its own and the image (kept off the
  // standard streams of `printer`, *keptOff where one was it), and checks
  // the new file by what it is.
  sys::Status Open(bool* keptOff);
  // Reads the container, has the command plan its patches and check the
  // container they make, and checks the new file by its bytes.
  sys::Status Plan(Container& container, std::vector<d88::Patch>* patches);
  // Writes the container made as the new file; *wrote once it is in place.
  sys::Status Write(Container& container, bool* wrote);

  sys::InputFile& Image() { return input; }

 private:
  // Reads `given`, the image's bytes, in the format its content names, and
  // chooses NEW's format: *served is what the command reads, `given` itself
  // for D88, else its D88 form.
  sys::Status ReadFormat(sys::ByteSource& given, sys::ByteSource** served);
  // The container that `patches` make of what was served.
  sys::ByteSource& Made(Container& container, const std::vector<d88::Patch>& patches);
  // NEW's bytes in its format, from `made`, the container made: refused
  // where the format cannot hold it or would read back other disks.
  sys::Status Encode(sys::ByteSource& made);
  // Ok where NEW's bytes, read back through its format's reader (a dump in
  // the geometry its size and name give), give `disks` as the format keeps
  // them.
  sys::Status ReadsBack(const std::vector<disk::Disk>& disks) const;

  // The refusal of the new file that Check said in `checked`.
  sys::Status RefusedNew(const sys::WriteResult& checked) const {
    sys::Status refused = Refusal(checked, newShown, imageShown);
    if (command.deniedFails && sys::IsDenial(checked.error)) {
      refused.kind = sys::Status::Kind::kFailed;
    }
    return refused;
  }

  const char* imagePath;
  const char* newPath;
  const std::string imageShown;
  const std::string newShown;
  const Command& command;
  text::Printer& printer;
  sys::InputFile input;
  sys::NewFile output;
  sys::OutputRules rules;
  // With anyFormat: the image as its format's reader read it, and the
  // formats of the image and NEW.
  formats::Input read;
  const formats::Format* imageFormat = &formats::D88Format();
  const formats::Format* newFormat = &formats::D88Format();
  // The D88 form of an image of another format, which takes the patches.
  std::vector<unsigned char> form;
  std::unique_ptr<d88::MemorySource> formSource;
  // NEW's bytes, where it is not the container made as D88 bytes.
  bool encoded = false;
  std::vector<uint8_t> bytes;
};

sys::Status Sequence::Open(bool* keptOff) {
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

sys::Status Sequence::ReadFormat(sys::ByteSource& given, sys::ByteSource** served) {
  formats::Reading reading;
  reading.anyFormat = true;
  reading.path = imagePath;
  if (const int error = read.Open(given, reading)) {
    return {sys::Status::Kind::kFailed, error, imageShown + ": " + sys::ErrorText(error)};
  }
  // A read that failed is the run's failure, though the command may read
  // it again and be served.
  if (const int error = read.GetView().GetError()) {
    return {sys::Status::Kind::kFailed, error, imageShown + ": " + sys::ErrorText(error)};
  }
  imageFormat = &read.GetFormat();
  if (!read.Refusal().ok()) {
    std::string why = imageShown;
    why += " is not ";
    why += formats::Article(*imageFormat);
    why += " ";
    why += imageFormat->name;
    why += " file: ";
    why += read.Refusal().message;
    return sys::Refused(why);
  }
  // NEW's extension says its format; a name that says none keeps the image's.
  newFormat = formats::FormatOfName(newPath);
  if (newFormat == nullptr) newFormat = imageFormat;
  encoded = imageFormat != &formats::D88Format() || newFormat != &formats::D88Format();
  if (imageFormat != &formats::D88Format()) {
    // The command's places are those of the D88 form, which takes the
    // patches in a copy of its own.
    form.assign(read.Form().begin(), read.Form().end());
    formSource = std::make_unique<d88::MemorySource>(form.data(), form.size(), given.Identity());
    *served = formSource.get();
  }
  return {};
}

sys::ByteSource& Sequence::Made(Container& container, const std::vector<d88::Patch>& patches) {
  if (!formSource) return container.Made(patches);
  for (const d88::Patch& patch : patches) {
    std::memcpy(form.data() + patch.position, patch.bytes.data(), patch.bytes.size());
  }
  return *formSource;
}

sys::Status Sequence::Encode(sys::ByteSource& made) {
  std::vector<disk::Disk> disks;
  if (sys::Status why = formats::D88Format().read(made, &disks); !why.ok()) {
    const int error = why.code != 0 ? why.code : sys::kFileChanged;
    return {sys::Status::Kind::kFailed, error,
            imageShown + ": cannot be read whole (" + sys::ErrorText(error) + ")"};
  }
  // What the D88 form has no place for is the image's own still.
  const std::vector<disk::Disk>& own = read.ReadDisks();
  for (size_t at = 0; at < disks.size() && at < own.size(); ++at) {
    disks[at].comment = own[at].comment;
  }
  if (disks.size() > static_cast<size_t>(newFormat->maxDisks)) {
    // The edit keeps every image of the container: --image chooses the one
    // edited, not the one written.
    std::string why = formats::TooManyLine(*newFormat, imageShown, disks.size());
    why += ": nothing was written (d88conv --image N takes one image out first)";
    return sys::Refused(why);
  }
  std::vector<int32_t> indices;
  for (size_t at = 0; at < disks.size(); ++at) indices.push_back(static_cast<int32_t>(at));
  if (const std::vector<std::string> lost = formats::LossLines(*newFormat, disks, indices);
      !lost.empty()) {
    std::string lines;
    for (const std::string& line : lost) {
      lines += line;
      lines += "\n";
    }
    lines += formats::CannotHoldLine(*newFormat, imageShown);
    return sys::Refused(lines);
  }
  bytes.clear();
  if (sys::Status why = newFormat->write(disks, &bytes); !why.ok()) {
    std::string line = newShown;
    line += ": ";
    line += why.message;
    line += ": nothing was written";
    return sys::Refused(line);
  }
  if (sys::Status why = ReadsBack(disks); !why.ok()) return why;
  for (const std::string& note : formats::Notes(*newFormat, disks, indices)) {
    std::string line = command.program;
    line += ": note: ";
    line += note;
    line += "\n";
    printer.ErrText(line);
  }
  return {};
}

sys::Status Sequence::ReadsBack(const std::vector<disk::Disk>& disks) const {
  d88::MemorySource back(bytes.data(), bytes.size());
  std::vector<disk::Disk> again;
  sys::Status why;
  if (newFormat == &formats::RawFormat()) {
    // A dump's geometry is what its size and name give, as a reader of NEW
    // without one given finds it.
    formats::Geometry named, made;
    const bool sized = formats::GeometryOfSize(back.Size(), newPath, &named);
    const bool shaped = formats::GeometryOfDisk(disks[0], true, &made);
    if (!sized || (shaped && !(named == made))) {
      std::string line = newShown;
      line += ": a dump of ";
      line += formats::ToString(made);
      if (sized) {
        line += " is read back by its size and name as ";
        line += formats::ToString(named);
      } else {
        line += " is of a size that gives no geometry back";
      }
      line += ": nothing was written";
      return sys::Refused(line);
    }
    why = formats::ReadRaw(back, named, &again);
  } else {
    why = newFormat->read(back, &again);
  }
  bool same = why.ok() && again.size() == disks.size();
  for (size_t at = 0; same && at < disks.size(); ++at) {
    const disk::Disk& was = disks[at];
    const disk::Disk& is = again[at];
    same = formats::SameSectors(was, is) && (!newFormat->keepsName || was.name == is.name) &&
           (!newFormat->keepsProtection || was.writeProtected == is.writeProtected) &&
           (!newFormat->keepsComment || was.comment == is.comment);
  }
  if (same) return {};
  std::string line = newShown;
  line += ", written as ";
  line += newFormat->name;
  line += ", would read back otherwise than the disks made";
  if (!why.ok()) {
    line += " (";
    line += why.message;
    line += ")";
  }
  line += ": nothing was written";
  return sys::Refused(line);
}

sys::Status Sequence::Plan(Container& container, std::vector<d88::Patch>* patches) {
  if (const int error = container.Read()) {
    return {sys::Status::Kind::kFailed, error, imageShown + ": " + sys::ErrorText(error)};
  }
  sys::ByteSource& given = container.Given();
  sys::ByteSource* served = &given;
  if (command.anyFormat) {
    if (sys::Status why = ReadFormat(given, &served); !why.ok()) return why;
  }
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
  if (sys::Status planned = command.plan(*served, patches); !planned.ok()) return planned;
  if (command.bytesCheck == BytesCheck::kAfterPlan) {
    checked = output.Check(newPath, rules);
    if (!checked.ok()) return RefusedNew(checked);
  }
  sys::ByteSource& made = Made(container, *patches);
  if (sys::Status same = command.check(made); !same.ok()) return same;
  if (!checked.ok()) return RefusedNew(checked);
  if (encoded) return Encode(made);
  return {};
}

sys::Status Sequence::Write(Container& container, bool* wrote) {
  rules.image = &input;
  if (encoded)
    return WriteBytes(output, newPath, newShown, bytes.data(), bytes.size(), rules, wrote);
  return container.Write(output, newPath, newShown, imageShown, rules, wrote);
}

}  // namespace

Outcome Run(text::Printer& printer, const char* imagePath, const char* newPath,
            const Command& command) {
  Outcome outcome;
  Sequence sequence(imagePath, newPath, command, printer);
  outcome.status = sequence.Open(&outcome.keptOff);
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
