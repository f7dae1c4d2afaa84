#include "disks/outcome.h"

#include <cstdio>
#include <limits>

namespace disks {
namespace {

bool Representable(const SectorRun& run) {
  return run.n >= 0 && run.n <= disk::kMaxSizeCode && run.skip >= 0 && run.size >= 0 &&
         run.skip <= std::numeric_limits<int32_t>::max() - run.size;
}

// The pieces of `pieces` after the first `skip` bytes.
std::vector<disk::Extent> AfterSkip(const std::vector<disk::Extent>& pieces, int32_t skip) {
  std::vector<disk::Extent> kept;
  for (const disk::Extent& piece : pieces) {
    if (skip >= piece.length) {
      skip -= piece.length;
      continue;
    }
    kept.push_back({piece.position + skip, piece.length - skip});
    skip = 0;
  }
  return kept;
}

}  // namespace

Outcome ReadRun(disk::View& image, const SectorRun& run, unsigned char* buffer) {
  Outcome outcome;
  outcome.stop = run.start;
  if (!Representable(run)) return outcome;
  const int32_t total = run.skip + run.size;
  disk::RunRead read = image.ReadRun(run.start, run.n, buffer, total);
  outcome.read = read.read;
  outcome.error = read.error;
  outcome.flagged = std::move(read.flagged);
  // Flags of the skipped part are no part of what is kept.
  const int32_t pieceSize = 128 << run.n;
  std::erase_if(outcome.flagged, [&](const disk::FlaggedPiece& flagged) {
    return int64_t{flagged.piece + 1} * pieceSize <= run.skip;
  });
  outcome.pieces = AfterSkip(read.pieces, run.skip);
  if (outcome.read == total) {
    outcome.verdict = Verdict::kWhole;
    outcome.kept = run.size;
    return outcome;
  }
  // A run that stops within its skipped part keeps nothing, but was read.
  outcome.kept = outcome.read > run.skip ? outcome.read - run.skip : 0;
  outcome.verdict = outcome.read == 0 ? Verdict::kSkipped : Verdict::kShort;
  outcome.stop = read.stop;
  outcome.stopHeld = read.stopHeld;
  return outcome;
}

std::string FlagText(const disk::SectorFlags& flags) {
  std::string text;
  switch (flags.status) {
    case disk::kStatusNormal:
      break;
    case disk::kStatusIdCrcError:
      text = "ID CRC error";
      break;
    case disk::kStatusDataCrcError:
      text = "data CRC error";
      break;
    case disk::kStatusNoAddressMark:
      text = "no address mark";
      break;
    case disk::kStatusNoDataMark:
      text = "no data mark";
      break;
    default: {
      char value[16];
      std::snprintf(value, sizeof value, "status 0x%02X", flags.status);
      text = value;
    }
  }
  if (flags.deleted != 0) text += text.empty() ? "deleted data" : ", deleted data";
  return text;
}

}  // namespace disks
