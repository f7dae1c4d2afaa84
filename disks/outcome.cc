#include "disks/outcome.h"

#include <cstdio>
#include <limits>

namespace disks {
namespace {

bool Representable(const SectorRun& run) {
  return run.n >= 0 && run.n <= d88::kMaxSizeCode && run.skip >= 0 && run.size >= 0 &&
         run.skip <= std::numeric_limits<int32_t>::max() - run.size;
}

// The sector at which a read of `read` bytes, short of the whole run, stopped:
// the read counts whole sectors of 128 << n bytes.
d88::SectorPlace StopOf(const d88::D88Image& image, const SectorRun& run, int32_t read) {
  d88::SectorPlace place = run.start;
  for (int32_t sectors = read / (128 << run.n); sectors > 0; --sectors) {
    place = image.NextInRun(place);
  }
  return place;
}

}  // namespace

Outcome ReadRun(d88::D88Image& image, const SectorRun& run, unsigned char* buffer) {
  Outcome outcome;
  outcome.stop = run.start;
  if (!Representable(run)) return outcome;
  const int32_t total = run.skip + run.size;
  const d88::SectorPlace& s = run.start;
  outcome.read = image.ReadSectors(s.track, s.c, s.h, s.r, run.n, buffer, total, &outcome.flagged);
  // Flags of the skipped part are no part of what is kept.
  const int32_t pieceSize = 128 << run.n;
  std::erase_if(outcome.flagged, [&](const d88::FlaggedPiece& flagged) {
    return int64_t{flagged.piece + 1} * pieceSize <= run.skip;
  });
  if (outcome.read == total) {
    outcome.verdict = Verdict::kWhole;
    outcome.kept = run.size;
    return outcome;
  }
  // A run that stops within its skipped part keeps nothing, but was read.
  outcome.kept = outcome.read > run.skip ? outcome.read - run.skip : 0;
  outcome.verdict = outcome.read == 0 ? Verdict::kSkipped : Verdict::kShort;
  outcome.stop = StopOf(image, run, outcome.read);
  // What the stop sector holds goes after the bytes read, which it cannot
  // fill: it came up short of a piece that fits there.
  const d88::SectorPlace& at = outcome.stop;
  outcome.stopHeld = image.ReadSector(at.track, at.c, at.h, at.r, run.n, buffer + outcome.read,
                                      total - outcome.read);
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
