#include "disks/outcome.h"

#include <cstdio>
#include <limits>

namespace disks {
namespace {

bool Representable(const SectorRun& run) {
  return run.n >= 0 && run.n <= d88::kMaxSizeCode && run.skip >= 0 && run.size >= 0 &&
         run.skip <= std::numeric_limits<int32_t>::max() - run.size;
}

// The pieces of `pieces` after the first `skip` bytes.
std::vector<d88::Extent> AfterSkip(const std::vector<d88::Extent>& pieces, int32_t skip) {
  std::vector<d88::Extent> kept;
  for (const d88::Extent& piece : pieces) {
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

Outcome ReadRun(d88::D88Image& image, const SectorRun& run, unsigned char* buffer) {
  Outcome outcome;
  outcome.stop = run.start;
  if (!Representable(run)) return outcome;
  const int32_t total = run.skip + run.size;
  d88::RunRead read = image.ReadRun(run.start, run.n, buffer, total);
  outcome.read = read.read;
  outcome.error = read.error;
  outcome.flagged = std::move(read.flagged);
  // Flags of the skipped part are no part of what is kept.
  const int32_t pieceSize = 128 << run.n;
  std::erase_if(outcome.flagged, [&](const d88::FlaggedPiece& flagged) {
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

std::string FlagText(const d88::SectorFlags& flags) {
  std::string text;
  switch (flags.status) {
    case d88::kStatusNormal:
      break;
    case d88::kStatusIdCrcError:
      text = "ID CRC error";
      break;
    case d88::kStatusDataCrcError:
      text = "data CRC error";
      break;
    case d88::kStatusNoAddressMark:
      text = "no address mark";
      break;
    case d88::kStatusNoDataMark:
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
