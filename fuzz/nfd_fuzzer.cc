// Reads the input as an NFD file and, where it reads, writes the disk again
// in the revision it was read in and reads it back: the same disk, with
// nothing it holds lost.
#include "formats/nfd.h"
#include "fuzz/dump_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The signature's last character names the revision: "T98FDDIMAGE.R1".
  const bool revision1 = size > 13 && data[13] == '1';
  d88fuzz::CheckRoundTrip({formats::RecogniseNfd, formats::ReadNfd,
                           revision1 ? formats::LossesNfdR1 : formats::LossesNfd,
                           revision1 ? formats::WriteNfdR1 : formats::WriteNfd},
                          data, size);
  return 0;
}
