#include "d88cut/cutter.h"

#include <string>

#include "d88cut/messages.h"
#include "disks/outcome.h"
#include "sys/file.h"
#include "sys/new_file.h"

namespace d88cut {

void Cutter::ReportIndexError() {
  if (image.GetError() == 0) return;
  readFailureReported = true;
  incomplete = true;
  printer.Err(kIndexReadFailedMessage, static_cast<int>(image.GetDiskCount()),
              sys::ErrorText(image.GetError()));
}

void Cutter::ReportReadError(int error) {
  if (readFailureReported || error == 0) return;
  readFailureReported = true;
  incomplete = true;
  printer.Err(kReadFailedMessage, sys::ErrorText(error));
}

void Cutter::CutImage(int32_t index) {
  disks::SelectForReading(image, index);
  const disks::Outcome id = disks::ReadRun(image, disks::IdSectorRun(), buffer.data());
  ReportReadError(id.error);
  if (id.verdict != disks::Verdict::kWhole) return;
  const disks::KnownDisk* disk = disks::Recognise(buffer.data());
  if (disk == nullptr) return;
  if (const Message* line = RecognisedMessage(disk->key)) printer.Out(*line);
  if (disk->files == nullptr) return;
  ++disksCut;
  CutFiles(disk->files);
}

bool Cutter::CutFile(const char* name, const disks::SectorRun& run) {
  if (run.skip < 0 || run.size < 0 || run.skip > disks::kTransferBufferSize - run.size) {
    return false;
  }
  const disks::Outcome outcome = disks::ReadRun(image, run, buffer.data());
  ReportReadError(outcome.error);
  if (outcome.verdict == disks::Verdict::kSkipped) return false;

  sys::OutputRules rules;
  rules.image = image.GetSource();
  rules.noClobber = options.noClobber;
  sys::NewFile file;
  sys::WriteResult written = file.Check(folder, name, rules);
  // A file that is there and is to be left needs no announcement; the image
  // under the name is refused as ever, after it.
  if (written.status == sys::WriteStatus::kExists) {
    printer.Err(kNoClobberMessage, name);
    return false;
  }
  printer.Out(kCuttingMessage, name);
  if (outcome.verdict == disks::Verdict::kShort) {
    printer.Err(kShortReadMessage, name, static_cast<int>(run.size),
                static_cast<int>(outcome.kept));
  }
  if (written.ok()) {
    written = file.WriteAll(folder, name, buffer.data() + run.skip,
                            static_cast<size_t>(outcome.kept), rules);
  }
  ReportLeft(written);
  switch (written.status) {
    case sys::WriteStatus::kWritten:
      break;
    case sys::WriteStatus::kIsImage:
    case sys::WriteStatus::kHoldsImage:
      printer.Err(kImageLeftAloneMessage, name);
      incomplete = true;
      return false;
    case sys::WriteStatus::kExists:
      // It appeared since it was looked for: it is left all the same.
      printer.Err(kNoClobberMessage, name);
      return false;
    case sys::WriteStatus::kCreateFailed:
      printer.Err(kCreateFailedMessage, name, sys::ErrorText(written.error));
      incomplete = true;
      return false;
    case sys::WriteStatus::kWriteFailed:
      printer.Err(kWriteFailedMessage, name, sys::ErrorText(written.error));
      incomplete = true;
      return false;
  }
  ++filesWritten;
  // The file holds what the image holds, but the image says that some of it
  // may not be what the disk held.
  if (!outcome.flagged.empty()) {
    const disk::FlaggedPiece& first = outcome.flagged.front();
    const std::string where = disk::ToString(first.place) + " " + disks::FlagText(first.flags);
    printer.Err(kFlaggedMessage, name, static_cast<int>(outcome.flagged.size()), where.c_str());
  }
  return true;
}

void Cutter::ReportLeft(const sys::WriteResult& written) {
  if (written.leftError == 0) return;
  printer.Err(kTemporaryLeftMessage, written.left.c_str(), sys::ErrorText(written.leftError));
  incomplete = true;
}

void Cutter::CutFiles(const disks::CutEntry* table) {
  for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) {
    CutFile(entry->name, disks::RunOf(*entry));
  }
}

}  // namespace d88cut
