/*
 * Reads runs of sectors from the shared image into the shared transfer buffer and writes the
 * wanted bytes out as files. CutFiles passes each table entry to CutFile, which reads first, then
 * announces the name, writes through WriteCutFile and lets Written turn the result into a message
 * and a bool. The next read reuses the buffer, so each cut must finish first.
 */
#include "d88cut/cut_file.h"

#include <string>

#include "d88/image_file.h"
#include "d88cut/messages.h"
#include "d88cut/output_file.h"
#include "d88cut/report.h"
#include "d88cut/run_state.h"
#include "disks/outcome.h"

namespace d88cut {
namespace {

// Reports what kept `name` from being written; true when it was.
bool Written(const char* name, const WriteResult& result) {
  switch (result.status) {
    case WriteStatus::kWritten:
      return true;
    case WriteStatus::kIsImage:
      Report(kImageLeftAloneMessage, name);
      break;
    case WriteStatus::kCreateFailed:
      Report(kCreateFailedMessage, name, d88::ErrorText(result.error));
      break;
    case WriteStatus::kWriteFailed:
      Report(kWriteFailedMessage, name, d88::ErrorText(result.error));
      break;
  }
  runState.incomplete = true;
  return false;
}

}  // namespace

bool CutFile(const char* name, const disks::SectorRun& run) {
  // Subtracting avoids the overflow that adding two large values could cause, and negatives are
  // refused first. A size equal to the whole buffer leaves 0, so even a skip of 1 is refused.
  if (run.skip < 0 || run.size < 0 || run.skip > disks::kTransferBufferSize - run.size) {
    return false;
  }
  const disks::Outcome outcome = disks::ReadRun(image, run, transferBuffer);
  // Comes before the kSkipped return so that a failure on the first sector is still reported.
  ReportReadError();
  if (outcome.verdict == disks::Verdict::kSkipped) return false;

  Print(kCuttingMessage, name);
  if (outcome.verdict == disks::Verdict::kShort) {
    Report(kShortReadMessage, name, static_cast<int>(run.size), static_cast<int>(outcome.kept));
  }
  if (!Written(name, WriteCutFile(name, transferBuffer + run.skip, outcome.kept,
                                  image.GetFileIdentity()))) {
    return false;
  }
  // The file holds what the image holds, but the image says that some of it
  // may not be what the disk held.
  if (!outcome.flagged.empty()) {
    const d88::FlaggedPiece& first = outcome.flagged.front();
    const std::string where = d88::ToString(first.place) + " " + disks::FlagText(first.flags);
    Report(kFlaggedMessage, name, static_cast<int>(outcome.flagged.size()), where.c_str());
  }
  return true;
}

void CutFiles(const disks::CutEntry* table) {
  for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) {
    CutFile(entry->name, disks::RunOf(*entry));
  }
}

}  // namespace d88cut
