// Reads the input as an IMD file and, where it reads, writes the disk again
// and reads it back: the same disk, with nothing it holds lost.
#include "formats/imd.h"
#include "fuzz/dump_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d88fuzz::CheckRoundTrip(
      {formats::RecogniseImd, formats::ReadImd, formats::LossesImd, formats::WriteImd}, data, size);
  return 0;
}
