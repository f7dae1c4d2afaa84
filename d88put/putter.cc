#include "d88put/putter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "disks/container.h"
#include "disks/reading.h"
#include "put/sequence.h"
#include "sys/file.h"
#include "sys/new_file.h"
#include "text/console.h"
#include "text/disk_words.h"

namespace d88put {
namespace {

std::string Number(long long value) { return std::to_string(value); }

std::string Description(const disks::KnownDisk& disk) { return text::DiskDescription(disk.key); }

// The kinds of disk that have files to put, for a person: "a system or Excite
// disk" is "the system disk (Disk A) or the Excite disk (Disk B)", joined
// by `joint`.
std::string KindsWithFiles(const char* joint = " or ") {
  std::string kinds;
  for (const disks::KnownDisk& disk : disks::kKnownDisks) {
    if (disk.files == nullptr) continue;
    kinds += (kinds.empty() ? "" : joint) + Description(disk);
  }
  return kinds;
}

std::string Where(int32_t index, const disks::KnownDisk& disk) {
  return "image " + Number(index) + ", " + Description(disk);
}

std::string Bytes(const unsigned char* bytes, int32_t length) {
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// True when `name`, which is no file of a table, looks meant as `file`: the
// same letters in another case, or the name followed by what a copy or a
// save adds (".bin", " (2)", "~", "-edited").
bool LooksMeantAs(const std::string& name, const std::string& file) {
  if (Lower(name) == Lower(file)) return true;
  if (name.size() <= file.size() || Lower(name.substr(0, file.size())) != Lower(file)) return false;
  const std::string rest = name.substr(file.size());
  return rest[0] == '.' || rest.rfind(" (", 0) == 0 || rest[0] == '~' || rest[0] == '-';
}

// At most this many names in the folder are said to look like a file's.
constexpr size_t kMaxNearNames = 5;

constexpr sys::Status::Kind kRefused = sys::Status::Kind::kRefused;
constexpr sys::Status::Kind kFailed = sys::Status::Kind::kFailed;

}  // namespace

void Putter::Say(const std::string& what) { problems.push_back(what); }

sys::Status Putter::Said(sys::Status::Kind kind, int reason) {
  std::string lines;
  for (const std::string& problem : problems) lines += (lines.empty() ? "" : "\n") + problem;
  problems.clear();
  return {kind, reason, lines};
}

sys::Status Putter::Run(const char* imagePath, const char* newPath, const PutOptions& options) {
  puts.clear();
  problems.clear();
  wrote = false;
  imageName = text::ShowUtf8(imagePath);
  newName = text::ShowUtf8(newPath);
  folderName = options.folder.empty() ? std::string("the current directory")
                                      : text::ShowUtf8(options.folder);
  readError = 0;
  // What the commands read of the container given that the files can
  // reach, which the plan finds and the container made is held against.
  std::vector<disks::ReadPiece> expected;
  put::Command command;
  command.openOwn = [&] { return OpenFolder(options); };
  command.refuseNew = [&](const sys::NewFile& output) {
    const std::string file = PutFileAt(output);
    if (file.empty()) return sys::Status();
    return sys::Refused(newName + " is " + file +
                        ", one of the files to put: name another new file");
  };
  command.plan = [&](sys::ByteSource& given, std::vector<d88::Patch>* patches) {
    return Plan(options, given, &expected, patches) ? sys::Status() : Refused();
  };
  command.check = [&](sys::ByteSource& made) {
    return ChangesNothingElse(made, &expected) ? sys::Status() : Refused();
  };
  command.bytesCheck = put::BytesCheck::kBeforePlan;
  command.write = !options.dryRun;
  const put::Outcome outcome = put::Run(printer, imagePath, newPath, command);
  wrote = outcome.wrote;
  keptOff = outcome.keptOff;
  if (outcome.status.ok() && options.dryRun) {
    Report(options, true);
    printer.OutText("would write " + newName + "\n");
  }
  if (wrote) {
    Report(options, false);
    printer.OutText("wrote " + newName + "\n");
  }
  return outcome.status;
}

sys::Status Putter::OpenFolder(const PutOptions& options) {
  const int error = folder.Open(options.folder.c_str());
  if (error == 0) return {};
  return sys::Refused(folderName + ": " + sys::ErrorText(error), error);
}

sys::Status Putter::Refused() {
  if (readError != 0) {
    // What could not be read cannot be planned for.
    problems.clear();
    Say(imageName + ": " + sys::ErrorText(readError));
    return Said(kFailed, readError);
  }
  return Said(kRefused);
}

bool Putter::Plan(const PutOptions& options, sys::ByteSource& input,
                  std::vector<disks::ReadPiece>* expected, std::vector<d88::Patch>* patches) {
  reader.Open(input);
  const auto readFailed = [&] {
    readError = Image().GetError();
    return readError != 0;
  };
  if (const sys::Status notD88 = disks::CheckD88(Image(), buffer); !notD88.ok()) {
    if (readFailed()) return false;
    Say(imageName + " is " + notD88.message);
    return false;
  }
  std::vector<std::pair<int32_t, const disks::KnownDisk*>> disks;
  if (!FindDisks(options, &disks) || readFailed()) return false;
  if (disks.empty()) {
    // Other disks have their files put by d88fs, which a person may not know of.
    Say(imageName + (options.images.empty() ? std::string() : ", as chosen,") + " holds neither " +
        KindsWithFiles(" nor ") + ", whose files d88put puts; d88fs puts the files of disk BASIC " +
        "disks");
    return false;
  }
  SayNearNames(disks);
  if (!ReadFiles(options, disks) || readFailed()) return false;
  size_t changed = 0;
  for (const Put& put : puts) changed += !put.unchanged;
  // Each put writes over the bytes it was read from, so where none changes
  // the container made is the one given: no copy of it is made.
  if (changed == 0) {
    Say("nothing to put: every file in " + folderName + " reads as " + imageName + " holds it");
    return false;
  }

  // What the commands read of the container as it is that the files can
  // reach, to hold the container made against.
  *expected = disks::PiecesReaching(Image(), Written(), buffer, records);
  const bool failed = readFailed();
  reader.Close();
  if (failed) return false;
  for (const Put& put : puts) {
    size_t from = 0;
    for (const disk::Extent& piece : put.writes) {
      patches->push_back(
          {piece.position, put.after.substr(from, static_cast<size_t>(piece.length))});
      from += static_cast<size_t>(piece.length);
    }
  }
  return true;
}

std::string Putter::PutFileAt(const sys::NewFile& output) const {
  sys::FileIdentity replaced;
  if (!output.Replaces(&replaced)) return "";
  for (const disks::KnownDisk& disk : disks::kKnownDisks) {
    if (disk.files == nullptr) continue;
    for (const disks::CutEntry* entry = disk.files; entry->size != 0; ++entry) {
      sys::InputFile file;
      if (file.OpenIn(folder, entry->name) == 0 && file.Identity() == replaced) {
        return text::ShowUtf8(Shown(entry->name));
      }
    }
  }
  return "";
}

std::string Putter::Shown(const char* name) const {
  return (folderName == "the current directory" ? std::string() : folderName + sys::kSeparator) +
         name;
}

void Putter::SayNearNames(const std::vector<std::pair<int32_t, const disks::KnownDisk*>>& disks) {
  std::vector<std::string> names;
  if (folder.List(&names) != 0) return;
  std::sort(names.begin(), names.end());
  size_t said = 0;
  for (const std::string& name : names) {
    bool known = false;
    const disks::KnownDisk* near = nullptr;
    const char* meant = nullptr;
    for (const auto& [index, disk] : disks) {
      for (const disks::CutEntry* entry = disk->files; entry->size != 0 && !known; ++entry) {
        known = name == entry->name;
        if (near == nullptr && LooksMeantAs(name, entry->name)) {
          near = disk;
          meant = entry->name;
        }
      }
    }
    if (known || near == nullptr || said == kMaxNearNames) continue;
    ++said;
    printer.ErrText("d88put: " + text::ShowUtf8(name) + " is not a file of " + Description(*near) +
                    "; did you mean " + meant + "?\n");
  }
}

void Putter::Report(const PutOptions& options, bool dryRun) {
  size_t unchanged = 0;
  for (const Put& put : puts) {
    if (put.unchanged) ++unchanged;
    if (!put.unchanged || options.verbose) printer.OutText(Line(put, dryRun));
  }
  if (unchanged > 0 && !options.verbose) {
    printer.OutText(Number(static_cast<long long>(unchanged)) + " other file" +
                    (unchanged == 1 ? "" : "s") + " unchanged\n");
  }
}

bool Putter::FindDisks(const PutOptions& options,
                       std::vector<std::pair<int32_t, const disks::KnownDisk*>>* disks) {
  const int32_t count = Image().GetDiskCount();
  std::vector<int32_t> chosen = options.images;
  for (const int32_t index : chosen) {
    if (index < count) continue;
    Say(imageName + " has no image " + Number(index) + " (it holds " + Number(count) + ")");
    return false;
  }
  if (chosen.empty()) {
    for (int32_t index = 0; index < count; ++index) chosen.push_back(index);
  }
  for (const int32_t index : chosen) {
    disks::SelectForReading(Image(), index);
    const disks::Outcome id = disks::ReadRun(Image(), disks::IdSectorRun(), buffer.data());
    if (id.error != 0) {
      Say(imageName + ": " + sys::ErrorText(id.error));
      return false;
    }
    if (id.verdict != disks::Verdict::kWhole) continue;
    const disks::KnownDisk* disk = disks::Recognise(buffer.data());
    if (disk != nullptr && disk->files != nullptr) disks->push_back({index, disk});
  }
  return true;
}

bool Putter::ReadFiles(const PutOptions& options,
                       const std::vector<std::pair<int32_t, const disks::KnownDisk*>>& disks) {
  (void)options;
  bool refused = false;
  // Which images of each kind would get files.
  std::map<const disks::KnownDisk*, std::vector<int32_t>> kinds;
  for (const auto& [index, disk] : disks) kinds[disk].push_back(index);
  for (const auto& [disk, indices] : kinds) {
    if (indices.size() < 2) continue;
    bool present = false;
    for (const disks::CutEntry* entry = disk->files; entry->size != 0; ++entry) {
      sys::InputFile file;
      present = present || file.OpenIn(folder, entry->name) != ENOENT;
    }
    if (!present) continue;
    std::string list;
    for (const int32_t index : indices) list += (list.empty() ? "" : ", ") + Number(index);
    Say(imageName + " holds " + Description(*disk) + " more than once (images " + list +
        "), and each would get the same files: name the one the files were cut from with "
        "--image N");
    refused = true;
  }
  if (refused) return false;

  for (const auto& [index, disk] : disks) {
    for (const disks::CutEntry* entry = disk->files; entry->size != 0; ++entry) {
      const std::string shown = text::ShowUtf8(Shown(entry->name));
      sys::InputFile file;
      const int error = file.OpenIn(folder, entry->name);
      if (error == ENOENT) continue;
      if (error != 0) {
        Say(shown + ": " + sys::ErrorText(error));
        refused = true;
        continue;
      }
      if (file.Size() > entry->size) {
        Say(shown + ": " + Number(file.Size()) + " bytes, longer than its run of " +
            Number(entry->size) + " bytes in " + Where(index, *disk));
        refused = true;
        continue;
      }
      Put put{index, disk, entry, {}, static_cast<int32_t>(file.Size()), {}, {}, false};
      disks::SelectForReading(Image(), index);
      put.outcome = disks::ReadRun(Image(), disks::RunOf(*entry), buffer.data());
      if (put.outcome.error != 0) {
        Say(imageName + ": " + sys::ErrorText(put.outcome.error));
        return false;
      }
      if (put.size > put.outcome.kept) {
        Say(shown + ": " + Number(put.size) + " bytes, but " + Where(index, *disk) +
            " holds only " + Number(put.outcome.kept) + " of its run's " + Number(entry->size) +
            " bytes");
        refused = true;
        continue;
      }
      // What the run holds now, with the file read over its start.
      put.after = Bytes(buffer.data(), put.outcome.kept);
      if (const int reason =
              sys::ReadWhole(file, put.size, reinterpret_cast<unsigned char*>(put.after.data()))) {
        Say(shown + ": " + sys::ErrorText(reason));
        refused = true;
        continue;
      }
      put.unchanged =
          std::memcmp(put.after.data(), buffer.data(), static_cast<size_t>(put.size)) == 0;
      // A file that the image holds already is written nowhere: its bytes
      // stay as they are, so nothing else can read otherwise because of it.
      if (put.unchanged) {
        std::string().swap(put.after);
        puts.push_back(std::move(put));
        continue;
      }
      int32_t from = 0;
      for (const disk::Extent& piece : put.outcome.pieces) {
        if (from >= put.size) break;
        const int32_t length = std::min(put.size - from, piece.length);
        put.writes.push_back({piece.position, length});
        from += length;
      }
      puts.push_back(std::move(put));
    }
  }
  if (refused) return false;
  if (puts.empty()) {
    Say("none of the files of " + KindsWithFiles() + " in " + imageName + " is in " + folderName +
        ": nothing to put");
    return false;
  }
  for (const Put& put : puts) {
    if (put.outcome.flagged.empty()) continue;
    const disk::FlaggedPiece& first = put.outcome.flagged.front();
    printer.ErrText("d88put: " + std::string(put.entry->name) + ": " +
                    Number(static_cast<long long>(put.outcome.flagged.size())) +
                    " of its sectors are flagged in the image (the first " +
                    disk::ToString(first.place) + " " + disks::FlagText(first.flags) +
                    "); they keep their flags\n");
  }
  return true;
}

disks::Intervals Putter::Written() const {
  std::vector<disk::Extent> ranges;
  for (const Put& put : puts) ranges.insert(ranges.end(), put.writes.begin(), put.writes.end());
  return disks::Merged(ranges);
}

bool Putter::ChangesNothingElse(sys::ByteSource& made, std::vector<disks::ReadPiece>* was) {
  // What the commands should read now: what they read before, but for the
  // files put.
  for (disks::ReadPiece& piece : *was) {
    for (const Put& put : puts) {
      if (!put.unchanged && piece.image == put.image && piece.entry == put.entry) {
        piece.data = put.after;
      }
    }
  }
  checker.Open(made);
  const size_t differs = disks::FirstDifference(Check(), *was, buffer, records);
  readError = Check().GetError();
  checker.Close();
  if (readError != 0) return false;
  if (differs == was->size()) return true;
  Say("the files would change " + disks::What((*was)[differs]) + " in " + imageName +
      ": a file's run reaches bytes that something else reads; nothing was written");
  return false;
}

std::string Putter::Line(const Put& put, bool dryRun) const {
  const std::string where = Where(put.image, *put.disk);
  const std::string name = put.entry->name;
  const auto size = static_cast<long long>(put.size);
  if (put.unchanged) {
    return "unchanged " + name + " in " + where + ": " + Number(size) +
           " bytes, as it holds them\n";
  }
  std::string line = (dryRun ? "would put " : "put ") + name + " into " + where + ": ";
  if (size == put.outcome.kept) return line + Number(size) + " bytes\n";
  return line + Number(size) + " of the " + Number(put.outcome.kept) +
         " bytes its run holds; the rest stays as it was\n";
}

}  // namespace d88put
