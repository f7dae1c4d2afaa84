#include "d88conv/converter.h"

#include <algorithm>
#include <utility>

#include "d88/memory_source.h"
#include "disks/buffers.h"
#include "disks/container.h"
#include "formats/conversion.h"
#include "put/container.h"
#include "sys/new_file.h"
#include "text/console.h"

namespace d88conv {
namespace {

constexpr sys::Status::Kind kFailed = sys::Status::Kind::kFailed;

// Static: the check of a D88 file may read its ID sector into it.
unsigned char checkBuffer[disks::kTransferBufferSize];

std::string Number(int64_t value) { return std::to_string(value); }

}  // namespace

void Converter::Note(const std::string& what) {
  std::string line = "d88conv: note: ";
  line += what;
  line += "\n";
  printer.ErrText(line);
}

sys::Status Converter::OutputFormat(const char* outputPath, const ConvOptions& options) {
  if (!options.to.empty()) {
    output = formats::FormatCalled(options.to);
    if (output != nullptr) return {};
    std::string why = "--to: ";
    why += text::ShowUtf8(options.to);
    why += " is none of the formats d88conv writes (";
    why += formats::FormatNames();
    why += ")";
    return sys::Refused(why);
  }
  output = formats::FormatOfName(outputPath);
  if (output != nullptr) return {};
  std::string why = outName;
  why += ": its extension names none of the formats d88conv writes (";
  why += formats::FormatNames();
  why += "); --to names one";
  return sys::Refused(why);
}

sys::Status Converter::ChooseDisks(const ConvOptions& options, std::vector<disk::Disk>* chosen) {
  std::vector<disk::Disk> all;
  int32_t count = 0;      // the disks the input holds
  int32_t firstRead = 0;  // the index of all[0]
  if (&input.GetFormat() == &formats::D88Format()) {
    disk::View& view = input.GetView();
    if (sys::Status notD88 = disks::CheckD88(view, disks::TransferBuffer(checkBuffer));
        !notD88.ok()) {
      if (view.GetError() == 0) {
        std::string why = inName;
        why += " is none of the formats d88conv reads (";
        why += formats::FormatNames();
        why += "): ";
        why += notD88.message;
        return sys::Refused(why);
      }
    }
    count = view.GetDiskCount();
    // With --image only that disk is read: a container of 64 disks costs
    // what one disk takes in memory, not what all of them do.
    int32_t end = count;
    if (options.image >= 0) {
      firstRead = options.image;
      end = std::min(count, options.image + 1);
    }
    sys::Status read;
    for (int32_t index = firstRead; index < end && view.GetError() == 0 && read.ok(); ++index) {
      if (!view.SelectDisk(index)) continue;
      all.emplace_back();
      read = disk::ReadDisk(view, &all.back());
      if (!read.ok()) read.message = inName + " image " + Number(index) + ": " + read.message;
    }
    if (const int error = view.GetError()) {
      return {kFailed, error, inName + ": cannot be read (" + sys::ErrorText(error) + ")"};
    }
    if (!read.ok()) return read;
  } else {
    all = input.TakeDisks();
    count = static_cast<int32_t>(all.size());
  }
  if (count == 0) return sys::Refused(inName + " holds no image");
  if (options.image >= 0) {
    // A disk that could not be selected was not read: there is none to give.
    if (options.image >= count || static_cast<size_t>(options.image - firstRead) >= all.size()) {
      return sys::Refused(inName + " has no image " + Number(options.image) + " (it holds " +
                          Number(count) + ")");
    }
    chosenIndex = {options.image};
    chosen->push_back(std::move(all[static_cast<size_t>(options.image - firstRead)]));
    return {};
  }
  if (count > output->maxDisks) {
    std::string why = formats::TooManyLine(*output, inName, all.size());
    why += ": --image N chooses which";
    return sys::Refused(why);
  }
  for (int32_t index = 0; index < count; ++index) chosenIndex.push_back(index);
  *chosen = std::move(all);
  return {};
}

void Converter::SayNotes(const std::vector<disk::Disk>& chosen,
                         const std::vector<int32_t>& indices) {
  for (const std::string& note : formats::Notes(*output, chosen, indices)) Note(note);
}

void Converter::SayReadBack(const std::vector<uint8_t>& bytes) {
  d88::MemorySource written(bytes.data(), bytes.size());
  const formats::Format& taken = formats::FormatReadBack(written);
  if (&taken == output) return;
  // A dump of no size the table knows is read as D88 by default; the note
  // on its geometry says how it is read back.
  if (output == &formats::RawFormat() && &taken == &formats::D88Format() &&
      !formats::LooksLikeD88(written)) {
    return;
  }
  // The bytes are still what the output's format holds: a tool that goes by
  // the extension reads them so.
  std::string line = outName;
  if (&taken == &formats::RawFormat()) {
    line += " has the size of a raw dump";
  } else {
    line += " begins as ";
    line += formats::Article(taken);
    line += " ";
    line += taken.name;
    line += " file does";
  }
  line += ": read back by its content, it is taken as ";
  line += taken.name;
  Note(line);
}

sys::Status Converter::Run(const char* inputPath, const char* outputPath,
                           const ConvOptions& options) {
  wrote = false;
  inName = text::ShowUtf8(inputPath);
  outName = text::ShowUtf8(outputPath);
  if (sys::Status why = OutputFormat(outputPath, options); !why.ok()) return why;
  if (const int error = file.Open(inputPath)) {
    return sys::Refused(inName + ": " + sys::ErrorText(error), error);
  }
  keptOff = printer.KeepOff({file.Identity()});
  // The output is checked before anything is read: the input under another
  // name, or a file of its bytes, is never replaced.
  sys::OutputRules rules;
  rules.image = &file;
  rules.sync = true;
  sys::NewFile newFile;
  if (const sys::WriteResult checked = newFile.Check(outputPath, rules); !checked.ok()) {
    return put::Refusal(checked, outName, inName);
  }
  formats::Reading reading;
  reading.anyFormat = true;
  reading.path = inputPath;
  if (options.hasGeometry) reading.geometry = &options.geometry;
  if (const int error = input.Open(file, reading)) {
    return {kFailed, error, inName + ": cannot be read (" + sys::ErrorText(error) + ")"};
  }
  if (!input.Refusal().ok()) {
    std::string why = inName;
    why += " is no ";
    why += input.GetFormat().name;
    why += " file: ";
    why += input.Refusal().message;
    return sys::Refused(why);
  }
  std::vector<disk::Disk> chosen;
  if (sys::Status why = ChooseDisks(options, &chosen); !why.ok()) return why;
  // A file of another format is held as the D88 container of its disks:
  // where all of them go to D88, that container is the output, and is not
  // made a second time (a 2HD disk's 1.3 MB of fresh memory).
  std::vector<uint8_t> bytes;
  if (output == &formats::D88Format() && &input.GetFormat() != &formats::D88Format() &&
      options.image < 0) {
    bytes = input.TakeD88Form();
  }
  input.Close();

  const std::vector<std::string> lost = formats::LossLines(*output, chosen, chosenIndex);
  if (!lost.empty() && !options.lossy) {
    std::string lines;
    for (const std::string& line : lost) {
      lines += line;
      lines += "\n";
    }
    lines += formats::CannotHoldLine(*output, inName);
    lines += " (--lossy writes it without them)";
    return sys::Refused(lines);
  }
  for (const std::string& line : lost) {
    std::string text = "d88conv: lost: ";
    text += line;
    text += "\n";
    printer.ErrText(text);
  }
  SayNotes(chosen, chosenIndex);

  if (bytes.empty()) {
    if (sys::Status why = output->write(chosen, &bytes); !why.ok()) {
      return sys::Refused(outName + ": " + why.message);
    }
  }
  SayReadBack(bytes);
  if (output == &formats::RawFormat()) {
    // A dump says nothing of its geometry: one that its size and name do
    // not give back is read again only with --geometry.
    formats::Geometry written, named;
    formats::GeometryOfDisk(chosen[0], true, &written);
    if (!formats::GeometryOfSize(static_cast<int64_t>(bytes.size()), outputPath, &named) ||
        !(named == written)) {
      Note(outName + " is read back as " + formats::ToString(written) + " only with --geometry " +
           formats::ToString(written));
    }
  }
  return put::WriteBytes(newFile, outputPath, outName, bytes.data(), bytes.size(), rules, &wrote);
}

}  // namespace d88conv
