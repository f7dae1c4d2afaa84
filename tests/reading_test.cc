// What d88put holds a container it makes against: which pieces of a reading
// a written range can reach, and which piece of another container reads
// otherwise.
#include "disks/reading.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "d88/memory_source.h"
#include "disks/file_tables.h"
#include "disks/known_disks.h"
#include "disks/outcome.h"
#include "sample/sample.h"
#include "testing/image_builder.h"

namespace d88test {
namespace {

TEST(ReadingTest, AFootprintMeetsTheIntervalsItOverlaps) {
  disks::Intervals intervals;
  for (int64_t at = 100; at < 2000; at += 100) intervals.push_back({at, at + 50});
  const struct {
    const char* what;
    std::vector<disk::Extent> footprint;
    bool overlaps;
  } cases[] = {
      {"nothing read", {}, false},
      {"a read that ends where an interval starts", {{50, 50}}, false},
      {"a read that starts where one ends", {{150, 50}}, false},
      {"a read of an interval's last byte", {{149, 1}}, true},
      {"a read across an interval", {{90, 100}}, true},
      {"reads between the intervals, on through the file",
       {{60, 10}, {160, 10}, {260, 10}, {1860, 10}, {1960, 10}},
       false},
      {"a read far on from the last", {{60, 10}, {1900, 1}}, true},
      {"a read one interval on", {{160, 10}, {210, 1}}, true},
      {"a read back before the last", {{1960, 10}, {260, 10}, {120, 1}}, true},
      {"reads past the last interval", {{1950, 10}, {5000, 100}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(disks::Overlaps(c.footprint, intervals), c.overlaps);
  }
}

TEST(ReadingTest, OnlyThePiecesThatReadAWrittenByteAreKeptAndReadAgain) {
  Bytes container = SampleContainer();
  // On the heap: the reader holds megabytes of memo, more than a thread's stack.
  const auto reader = std::make_unique<d88::D88Image>();
  const auto bufferBytes = std::make_unique<unsigned char[]>(disks::kTransferBufferSize);
  const auto recordsHeld = std::make_unique<disk::SectorRecord[]>(disk::kMaxRecordsPerTrack);
  const disks::TransferBuffer buffer(bufferBytes.get(), disks::kTransferBufferSize);
  const disks::RecordBuffer records(recordsHeld.get(), disk::kMaxRecordsPerTrack);
  d88::MemorySource source(container.data(), container.size());
  ASSERT_TRUE(reader->Open(source));
  disks::SelectForReading(*reader, 0);
  const disks::CutEntry& prog = disks::kSystemDiskFiles[0];
  const disks::Outcome run = disks::ReadRun(*reader, disks::RunOf(prog), buffer.data());
  ASSERT_FALSE(run.pieces.empty());
  const disk::Extent last = run.pieces.back();

  const std::vector<disks::ReadPiece> pieces =
      disks::PiecesReaching(*reader, disks::Merged({last}), buffer, records);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(disks::What(pieces[0]), "the file PROG of image 0");
  EXPECT_EQ(disks::FirstDifference(*reader, pieces, buffer, records), 1u);

  container[static_cast<size_t>(last.position + last.length - 1)] ^= 1;
  EXPECT_EQ(disks::FirstDifference(*reader, pieces, buffer, records), 0u);
}

}  // namespace
}  // namespace d88test
