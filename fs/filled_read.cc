/*
 * Gathers a file's bytes, the places of its sectors and its read faults in one FileRead. Callers
 * Append the runs in file order, then call Take once, since Take moves the result out. The filler
 * keeps the bytes after a lost sector at their right offsets.
 */
#include "fs/filled_read.h"

#include <utility>
#include <vector>

namespace fs {

FilledRead::FilledRead(disk::View& reader, int32_t size, uint8_t filler)
    : view(reader), n(size), fill(filler) {}

void FilledRead::Append(disk::SectorPlace start, int32_t count) {
  const int32_t sectorSize = 128 << n;
  runBytes.resize(static_cast<size_t>(count) * static_cast<size_t>(sectorSize));
  std::vector<unsigned char>& bytes = runBytes;
  int32_t left = count;
  // Each pass reads up to the next sector that cannot be read, and fills it.
  while (left > 0 && read.error == 0) {
    const disk::RunRead run = view.ReadRun(start, n, bytes.data(), left * sectorSize);
    const auto piecesBefore = static_cast<int32_t>(read.sectors.size());
    read.bytes.insert(read.bytes.end(), bytes.begin(), bytes.begin() + run.read);
    read.sectors.insert(read.sectors.end(), run.pieces.begin(), run.pieces.end());
    for (disk::FlaggedPiece flagged : run.flagged) {
      // A flagged piece counts from its own run's first piece, so it is shifted by the pieces
      // already held: with 3 held, piece 0 becomes 3.
      flagged.piece += piecesBefore;
      read.flagged.push_back(flagged);
    }
    if (run.error != 0) {
      read.error = run.error;
      break;
    }
    const int32_t got = run.read / sectorSize;
    if (got >= left) break;
    if (read.filled.empty()) firstShort = run.stopHeld > 0;
    read.filled.push_back(run.stop);
    read.bytes.insert(read.bytes.end(), static_cast<size_t>(sectorSize), fill);
    // Steps over the sectors read and the filled one: of 5 with 2 read, the third is filled and 2
    // are left.
    start.r += got + 1;
    left -= got + 1;
  }
}

FileRead FilledRead::Take() {
  if (read.filled.size() == 1) {
    read.missing =
        "sector " + disk::ToString(read.filled[0]) + (firstShort ? " is short" : " is missing");
  } else if (!read.filled.empty()) {
    read.missing = std::to_string(read.filled.size()) +
                   " sectors are missing or short, the first " + disk::ToString(read.filled[0]);
  }
  read.whole = read.missing.empty() && read.flagged.empty() && read.error == 0;
  return std::move(read);
}

}  // namespace fs
