// What a run of sectors gives, as both commands take it from disks::ReadRun.
#include "disks/outcome.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "testing/fake_source.h"
#include "testing/image_builder.h"
#include "testing/run_tool.h"

namespace d88test {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(OutcomeTest, SaysWhatARunGives) {
  // Track 0 holds R = 1..3, R = 2 with only 100 bytes; track 1 holds R = 1.
  Disk disk;
  disk.tracks[0] = {MakeSector(0, 0, 1, SectorData(0, 0, 1)), MakeSector(0, 0, 2, Bytes(100, 0x22)),
                    MakeSector(0, 0, 3, SectorData(0, 0, 3))};
  disk.tracks[1] = {MakeSector(0, 1, 1, SectorData(0, 1, 1))};
  ScratchDir dir;
  const std::filesystem::path path = dir.path() / "image.d88";
  WriteFile(path, disk.Build());
  // On the heap: the reader holds megabytes of memo, more than a thread's stack.
  const auto reader = std::make_unique<d88::D88Image>();
  d88::D88Image& image = *reader;
  ASSERT_TRUE(image.Open(path.string().c_str()));
  ASSERT_TRUE(image.SelectDisk(0));
  image.SetSectorRange(1, 3);

  const struct {
    const char* what;
    disks::SectorRun run;
    disks::Verdict verdict;
    int32_t read, kept;
    disk::SectorPlace stop;
    int32_t stopHeld;
  } cases[] = {
      {"whole", {{0, 0, 0, 1}, 1, 0, 256}, disks::Verdict::kWhole, 256, 256, {0, 0, 0, 1}, 0},
      {"whole across a track",
       {{0, 0, 0, 3}, 1, 0, 512},
       disks::Verdict::kWhole,
       512,
       512,
       {0, 0, 0, 3},
       0},
      {"stops at a short sector",
       {{0, 0, 0, 1}, 1, 0, 768},
       disks::Verdict::kShort,
       256,
       256,
       {0, 0, 0, 2},
       100},
      {"stops at a missing sector on the next track",
       {{0, 0, 0, 3}, 1, 0, 768},
       disks::Verdict::kShort,
       512,
       512,
       {1, 0, 1, 2},
       0},
      {"first sector short",
       {{0, 0, 0, 2}, 1, 0, 256},
       disks::Verdict::kSkipped,
       0,
       0,
       {0, 0, 0, 2},
       100},
      {"first sector missing",
       {{0, 0, 0, 9}, 1, 0, 256},
       disks::Verdict::kSkipped,
       0,
       0,
       {0, 0, 0, 9},
       0},
      {"the skipped part kept out",
       {{0, 0, 0, 3}, 1, 256, 256},
       disks::Verdict::kWhole,
       512,
       256,
       {0, 0, 0, 3},
       0},
      {"stops within the skipped part",
       {{0, 0, 0, 3}, 1, 768, 256},
       disks::Verdict::kShort,
       512,
       0,
       {1, 0, 1, 2},
       0},
      {"the longest run that can be held",
       {{0, 0, 0, 3}, 1, 0, kMax},
       disks::Verdict::kShort,
       512,
       512,
       {1, 0, 1, 2},
       0},
      {"a run too long to be held",
       {{0, 0, 0, 1}, 1, 1, kMax},
       disks::Verdict::kSkipped,
       0,
       0,
       {0, 0, 0, 1},
       0},
      {"negative size", {{0, 0, 0, 1}, 1, 0, -1}, disks::Verdict::kSkipped, 0, 0, {0, 0, 0, 1}, 0},
      {"size code out of range",
       {{0, 0, 0, 1}, 24, 0, 256},
       disks::Verdict::kSkipped,
       0,
       0,
       {0, 0, 0, 1},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buffer(2048, 0xEE);
    const disks::Outcome outcome = disks::ReadRun(image, c.run, buffer.data());
    EXPECT_EQ(outcome.verdict, c.verdict);
    EXPECT_EQ(outcome.read, c.read);
    EXPECT_EQ(outcome.kept, c.kept);
    if (c.verdict != disks::Verdict::kWhole) {
      EXPECT_EQ(disk::ToString(outcome.stop), disk::ToString(c.stop));
      EXPECT_EQ(outcome.stopHeld, c.stopHeld);
    }
    if (c.read >= 256) {
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 256), SectorData(0, 0, c.run.start.r))
          << "the run's first sector leads the buffer";
    }
  }
}

TEST(OutcomeTest, SaysWhichSectorsAreFlaggedAndWhereTheKeptBytesLie) {
  // Track 0: R = 1 with a data CRC error, R = 2 clean, R = 3 deleted data.
  Disk disk;
  disk.tracks[0] = {MakeSector(0, 0, 1, SectorData(0, 0, 1)),
                    MakeSector(0, 0, 2, SectorData(0, 0, 2)),
                    MakeSector(0, 0, 3, SectorData(0, 0, 3))};
  disk.tracks[0][0].status = disk::kStatusDataCrcError;
  disk.tracks[0][2].deleted = 0x10;
  const Bytes bytes = disk.Build();
  FakeSource source(bytes);
  // On the heap: the reader holds megabytes of memo, more than a thread's stack.
  const auto reader = std::make_unique<d88::D88Image>();
  d88::D88Image& image = *reader;
  ASSERT_TRUE(image.Open(source));
  ASSERT_TRUE(image.SelectDisk(0));
  image.SetSectorRange(1, 26);
  // Where R's data stands: after the header, records of 16 + 256 bytes.
  const auto data = [](int r) { return int64_t{d88::kHeaderSize} + 272 * (r - 1) + 16; };

  const struct {
    const char* what;
    disks::SectorRun run;
    std::vector<int32_t> flaggedR;
    std::vector<disk::Extent> pieces;
  } cases[] = {
      {"a flagged first sector", {{0, 0, 0, 1}, 1, 0, 512}, {1}, {{data(1), 256}, {data(2), 256}}},
      {"a flagged sector after the run's last is not the run's",
       {{0, 0, 0, 2}, 1, 0, 256},
       {},
       {{data(2), 256}}},
      {"a flagged sector after a run that ends inside a sector",
       {{0, 0, 0, 2}, 1, 0, 100},
       {},
       {{data(2), 100}}},
      {"the skipped part's flags are not kept", {{0, 0, 0, 1}, 1, 256, 256}, {}, {{data(2), 256}}},
      {"a skip that ends inside a sector keeps its flags and its rest",
       {{0, 0, 0, 1}, 1, 255, 1},
       {1},
       {{data(1) + 255, 1}}},
      {"every flag of the run, in run order",
       {{0, 0, 0, 1}, 1, 0, 768},
       {1, 3},
       {{data(1), 256}, {data(2), 256}, {data(3), 256}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buffer(1024);
    const disks::Outcome outcome = disks::ReadRun(image, c.run, buffer.data());
    std::vector<int32_t> flaggedR;
    for (const disk::FlaggedPiece& piece : outcome.flagged) flaggedR.push_back(piece.place.r);
    EXPECT_EQ(flaggedR, c.flaggedR);
    EXPECT_EQ(outcome.pieces, c.pieces);
    // The kept bytes stand at buffer + skip, piece after piece.
    auto kept = buffer.begin() + c.run.skip;
    for (const disk::Extent& piece : outcome.pieces) {
      const auto at = bytes.begin() + piece.position;
      EXPECT_EQ(Bytes(at, at + piece.length), Bytes(kept, kept + piece.length))
          << "the bytes read are those that stand there";
      kept += piece.length;
    }
  }
}

TEST(OutcomeTest, TheIdSectorIsFlaggedOnlyByItsOwnFlags) {
  Disk disk = FormattedDisk("IPL:QWILTO :1.0", 0, 3);
  disk.tracks[2][1].status = disk::kStatusDataCrcError;  // R = 2, after the ID sector
  FakeSource source(disk.Build());
  // On the heap: the reader holds megabytes of memo, more than a thread's stack.
  const auto reader = std::make_unique<d88::D88Image>();
  d88::D88Image& image = *reader;
  ASSERT_TRUE(image.Open(source));
  disks::SelectForReading(image, 0);
  Bytes buffer(256);
  const disks::Outcome id = disks::ReadRun(image, disks::IdSectorRun(), buffer.data());
  EXPECT_EQ(id.verdict, disks::Verdict::kWhole);
  EXPECT_TRUE(id.flagged.empty());
}

}  // namespace
}  // namespace d88test
