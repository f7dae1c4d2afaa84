// Builds synthetic F-BASIC (FM-7) 2D disks: formatted, with files stored
// where asked or in the lowest free clusters, deleted entries, and each
// last-cluster form that readers describe, for the tests and the fuzz seeds.
#ifndef SAMPLE_FBASIC_BUILDER_H_
#define SAMPLE_FBASIC_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "sample/image_builder.h"

namespace d88sample {

struct FbasicFile {
  std::string name;                         // the stored 8 bytes; blanks pad a shorter one
  uint8_t type = 0, ascii = 0, random = 0;  // as the entry stores them
  Bytes data;                               // padded with zeros to whole sectors
  // The clusters to store it in, in order; empty for the lowest free ones.
  std::vector<int> chain;
  bool deleted = false;  // stored, then killed as the machine does: its chain freed
  // The last cluster's FAT value where given (0xBF, 0xFD); 0 for 0xC0 + n.
  uint8_t last = 0;
};

// A formatted F-BASIC 2D disk (media type 0x00) holding `files` in
// directory order from slot 0. Free sectors hold `fill`; the bytes of an
// entry beside its fields hold `pad`.
Disk FbasicDisk(const std::vector<FbasicFile>& files, uint8_t fill = 0xE5, uint8_t pad = 0xFF);

// The track index, and the position in it, of the first sector of `cluster`.
int FbasicTrackOf(int cluster);
int FbasicSectorOf(int cluster);
// Where the FAT sector and directory sector `index` lie: track, position.
inline constexpr int kFbasicMetaTrack = 2;  // C1 H0
inline constexpr int kFbasicFatSector = 0;  // R1

// A small disk: an ASCII BASIC program, a tokenised one, machine code of
// exactly one whole cluster, a data file named in katakana, and a deleted
// entry.
Bytes FbasicSample();

}  // namespace d88sample

#endif  // SAMPLE_FBASIC_BUILDER_H_
