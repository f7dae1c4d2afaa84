// Reads the input as a DCP or DCU file and, where it reads, writes the disk
// again and reads it back: the same disk, with nothing it holds lost.
#include "formats/dcp.h"
#include "fuzz/dump_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d88fuzz::CheckRoundTrip(
      {formats::RecogniseDcp, formats::ReadDcp, formats::LossesDcp, formats::WriteDcp}, data, size);
  return 0;
}
