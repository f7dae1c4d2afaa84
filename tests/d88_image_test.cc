#include "d88/d88_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <string>
#include <vector>

#include "d88/format.h"
#include "testing/fake_source.h"
#include "testing/image_builder.h"
#include "testing/run_tool.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
using d88::D88Image;

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

class ReaderTest : public ::testing::Test {
 protected:
  // Writes `bytes` as a file of the scratch directory and opens it.
  void Open(const Bytes& bytes) {
    const fs::path path = dir.path() / ("image" + std::to_string(files++) + ".d88");
    WriteFile(path, bytes);
    ASSERT_TRUE(reader.Open(path.string().c_str()));
  }
  void OpenAndSelect(const Bytes& bytes) {
    Open(bytes);
    ASSERT_TRUE(reader.SelectDisk(0));
  }

  ScratchDir dir;
  D88Image reader;
  int files = 0;
};

TEST(ReadLETest, AssemblesLowestByteFirst) {
  const uint8_t one[] = {0x00, 0x01};
  const uint8_t header[] = {0xB0, 0x02, 0x00, 0x00};
  const uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t mixed[] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(d88::ReadLE16(one), 256u);
  EXPECT_EQ(d88::ReadLE32(header), 688u);
  EXPECT_EQ(d88::ReadLE32(ones), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<int32_t>(d88::ReadLE32(ones)), -1);
  EXPECT_EQ(d88::ReadLE32(mixed), 0x12345678u);
}

// The writer and the sample's builder store every field through these: a
// swapped byte or a write past the field would corrupt each image they make.
TEST(PutLETest, StoresLowestByteFirstAndOnlyTheField) {
  uint8_t bytes[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  d88::PutLE16(bytes + 1, 0x12345678u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6),
            (std::vector<uint8_t>{0xAA, 0x78, 0x56, 0xAA, 0xAA, 0xAA}));
  d88::PutLE32(bytes + 1, 0x12345678u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6),
            (std::vector<uint8_t>{0xAA, 0x78, 0x56, 0x34, 0x12, 0xAA}));
  d88::PutLE32(bytes + 1, 0xFFFFFFFFu);
  EXPECT_EQ(d88::ReadLE32(bytes + 1), 0xFFFFFFFFu);
}

TEST_F(ReaderTest, OpenFailsForWhatIsNoReadableFile) {
  std::vector<std::pair<fs::path, int>> cases = {{dir.path() / "missing.d88", ENOENT},
                                                 {dir.path(), EISDIR}};
#ifndef _WIN32
  // Decided on the open handle, which cannot block: nobody writes to the FIFO.
  if (mkfifo((dir.path() / "fifo").c_str(), 0600) == 0) {
    cases.emplace_back(dir.path() / "fifo", sys::kNotRegularFile);
  }
  if (fs::exists("/dev/null")) cases.emplace_back("/dev/null", sys::kNotRegularFile);
#endif
  for (const auto& [path, error] : cases) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(reader.Open(path.string().c_str()));
    EXPECT_EQ(reader.GetError(), error);
    EXPECT_EQ(reader.GetDiskCount(), 0);
    EXPECT_FALSE(reader.SelectDisk(0));
  }
  Open(FormattedDisk("", 0, 3).Build());
  EXPECT_EQ(reader.GetError(), 0);
}

TEST_F(ReaderTest, AccessorsSayWhatTheirContractsPromiseInEveryState) {
  Disk disk = FormattedDisk("", 0, 3);
  disk.name = "NAMED";
  disk.mediaType = 0x20;
  const Bytes image = Concat({disk.Build(), disk.Build()});
  const fs::path path = dir.path() / "two.d88";
  WriteFile(path, image);
  const int32_t size = static_cast<int32_t>(image.size() / 2);

  struct State {
    int32_t count, current, media, offset, diskSize;
    const char* name;
    bool hasTrack;
  };
  const State none = {0, -1, -1, -1, 0, "", false};
  const State openedNoneCurrent = {2, -1, -1, -1, 0, "", false};
  const State second = {2, 1, 0x20, size, size, "NAMED", true};
  const State closedKeepingName = {0, -1, -1, -1, 0, "NAMED", false};
  const struct {
    const char* what;
    std::function<void(D88Image&)> steps;
    State state;
  } cases[] = {
      {"constructed", [](D88Image&) {}, none},
      {"opened", [&](D88Image& r) { r.Open(path.string().c_str()); }, openedNoneCurrent},
      {"image 1 selected",
       [&](D88Image& r) {
         r.Open(path.string().c_str());
         r.SelectDisk(1);
       },
       second},
      {"a selection that failed",
       [&](D88Image& r) {
         r.Open(path.string().c_str());
         r.SelectDisk(1);
         r.SelectDisk(2);
       },
       openedNoneCurrent},
      {"closed after a selection",
       [&](D88Image& r) {
         r.Open(path.string().c_str());
         r.SelectDisk(1);
         r.Open(nullptr);
       },
       closedKeepingName},
      {"an open that failed after a selection",
       [&](D88Image& r) {
         r.Open(path.string().c_str());
         r.SelectDisk(1);
         r.Open((dir.path() / "missing").string().c_str());
       },
       none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // On the heap: the reader holds megabytes of memo, more than a thread's stack.
    const auto fresh = std::make_unique<D88Image>();
    c.steps(*fresh);
    EXPECT_EQ(fresh->GetDiskCount(), c.state.count);
    EXPECT_EQ(fresh->GetCurrentDisk(), c.state.current);
    EXPECT_EQ(fresh->GetMediaType(), c.state.media);
    EXPECT_EQ(fresh->GetImageOffset(), c.state.offset);
    EXPECT_EQ(fresh->GetDiskSize(), c.state.diskSize);
    EXPECT_STREQ(fresh->GetDiskName(), c.state.name);
    EXPECT_EQ(fresh->HasTrack(0), c.state.hasTrack);
    uint8_t data[256];
    EXPECT_EQ(fresh->ReadSector(0, 0, 0, 1, 1, data, 256), c.state.hasTrack ? 256 : 0);
  }
}

TEST_F(ReaderTest, AFailedReadCostsOnlyWhatItWasToDeliver) {
  // Larger than the reader takes in, so that the reads below go to the file.
  const Bytes image = FormattedDisk("", 0, 100).Build();
  const struct {
    const char* what;
    int skip;   // reads that succeed after the selection
    int error;  // what the run and GetError then give
  } cases[] = {
      {"the first read of the walk", 0, EIO},
      {"a later read of the walk", 1, EIO},
      {"no failure", 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSource source(image);
    // On the heap: the reader holds megabytes of memo, more than a thread's stack.
    const auto fresh = std::make_unique<D88Image>();
    ASSERT_TRUE(fresh->Open(source));
    ASSERT_TRUE(fresh->SelectDisk(0));
    fresh->SetSectorRange(1, 26);
    // The walk to R = 26 of track 99 takes two reads of the file.
    source.FailReads(c.skip, 1, EIO);
    uint8_t data[256];
    const disk::RunRead run = fresh->ReadRun({99, 49, 1, 26}, 1, data, 256);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(fresh->GetError(), c.error);
    if (c.error == 0) {
      EXPECT_EQ(run.read, 256);
    }
    const disk::RunRead again = fresh->ReadRun({0, 0, 0, 1}, 1, data, 256);
    EXPECT_EQ(again.read, 256) << "the next read tries afresh";
    EXPECT_EQ(again.error, 0) << "a run says only its own failure";
  }
}

TEST_F(ReaderTest, TheFirstFailureIsTheOneKept) {
  FakeSource source(FormattedDisk("", 0, 100).Build());
  ASSERT_TRUE(reader.Open(source));
  ASSERT_TRUE(reader.SelectDisk(0));
  uint8_t data[256];
  source.FailReads(0, 1, EIO);
  EXPECT_EQ(reader.ReadSector(99, 49, 1, 1, 1, data, 256), 0);
  source.FailReads(0, 1, ENOSPC);
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 1, data, 256), 0);
  EXPECT_EQ(reader.GetError(), EIO);
}

TEST_F(ReaderTest, AHeaderThatCannotBeReadEndsTheIndexAndSaysSo) {
  const Bytes image = FormattedDisk("", 0, 100).Build();
  FakeSource source(Concat({image, image, image}));
  source.FailReads(1, 1, EIO);  // the second header
  ASSERT_TRUE(reader.Open(source));
  EXPECT_EQ(reader.GetDiskCount(), 1);
  EXPECT_EQ(reader.GetError(), EIO);
}

TEST_F(ReaderTest, IndexesImagesByTheirSizeFields) {
  Disk sized = FormattedDisk("", 0, 3);
  Disk zero = sized;
  zero.imageSize = 0;
  Disk topBit = sized;
  topBit.imageSize = 0x80000000u;
  const Bytes image = sized.Build();
  Disk wrap = sized;
  wrap.imageSize = static_cast<uint32_t>(0x100000000u - image.size());
  Bytes cut = image;
  cut.resize(image.size() + d88::kHeaderSize - 1, 0);
  std::vector<Bytes> many(65, image);

  const struct {
    const char* what;
    Bytes file;
    int32_t count;
  } cases[] = {
      {"empty file", {}, 0},
      {"shorter than a header", Filled(d88::kHeaderSize - 1, 0), 0},
      {"a header and no more", Filled(d88::kHeaderSize, 0), 64},
      {"one image and a partial header", cut, 1},
      {"three images", Concat({image, image, image}), 3},
      {"more than 64 images", Concat(many), 64},
      {"size field 0 indexes the same image again", zero.Build(), 64},
      {"size field with its top bit set ends the index", Concat({topBit.Build(), image}), 1},
      {"size field that would wrap back to the start", Concat({image, wrap.Build()}), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.file);
    EXPECT_EQ(reader.GetDiskCount(), c.count);
    EXPECT_EQ(reader.SelectDisk(c.count), false);
    if (c.count > 0) {
      EXPECT_TRUE(reader.SelectDisk(c.count - 1));
    }
  }
}

TEST_F(ReaderTest, SelectsImagesInFileOrder) {
  std::vector<Bytes> images;
  for (int i = 0; i < 4; ++i) {
    Disk disk = FormattedDisk("", static_cast<uint8_t>(i), 3 + i);  // sizes differ
    disk.name = "DISK" + std::to_string(i);
    disk.mediaType = static_cast<uint8_t>(0x10 * i);
    images.push_back(disk.Build());
  }
  Open(Concat(images));
  ASSERT_EQ(reader.GetDiskCount(), 4);
  EXPECT_FALSE(reader.SelectDisk(4));
  for (int i = 3; i >= 0; --i) {
    ASSERT_TRUE(reader.SelectDisk(i));
    EXPECT_EQ(reader.GetCurrentDisk(), i);
    EXPECT_STREQ(reader.GetDiskName(), ("DISK" + std::to_string(i)).c_str());
    EXPECT_EQ(reader.GetMediaType(), 0x10 * i);
    size_t offset = 0;
    for (int before = 0; before < i; ++before) offset += images[before].size();
    EXPECT_EQ(reader.GetImageOffset(), static_cast<int32_t>(offset));
    EXPECT_EQ(reader.GetDiskSize(), static_cast<int32_t>(images[i].size()));
    EXPECT_TRUE(reader.HasTrack(2 + i));
    EXPECT_FALSE(reader.HasTrack(3 + i));
    uint8_t data[256];
    ASSERT_EQ(reader.ReadSector(1, 0, 1, 3, 1, data, 256), 256);
    EXPECT_EQ(Bytes(data, data + 256), SectorData(0, 1, 3, static_cast<uint8_t>(i)));
  }
}

TEST_F(ReaderTest, NameStopsAtTheFirstZeroByteOrAfter16Bytes) {
  Disk full = FormattedDisk("", 0, 1);
  full.name = "ABCDEFGHIJKLMNOP";
  Disk shortName = full;
  shortName.name = std::string("ABCDE\0GHIJ", 10);
  Bytes fullImage = full.Build();
  fullImage[16] = 'Q';  // the byte after a full name is not part of it
  Open(Concat({fullImage, shortName.Build()}));
  ASSERT_TRUE(reader.SelectDisk(0));
  EXPECT_EQ(std::string(reader.GetDiskName()), "ABCDEFGHIJKLMNOP");
  ASSERT_TRUE(reader.SelectDisk(1));
  EXPECT_EQ(std::string(reader.GetDiskName()), "ABCDE");
}

TEST_F(ReaderTest, FailedSelectionLeavesNoImageCurrent) {
  Disk disk = FormattedDisk("", 0, 3);
  disk.name = "NAMED";
  disk.mediaType = 0x20;
  for (int32_t bad : {-1, 1}) {
    SCOPED_TRACE(bad);
    OpenAndSelect(disk.Build());
    EXPECT_FALSE(reader.SelectDisk(bad));
    EXPECT_EQ(reader.GetCurrentDisk(), -1);
    EXPECT_EQ(reader.GetMediaType(), -1);
    EXPECT_STREQ(reader.GetDiskName(), "");
    EXPECT_EQ(reader.GetImageOffset(), -1);
    EXPECT_EQ(reader.GetDiskSize(), 0);
    EXPECT_FALSE(reader.HasTrack(0));
    uint8_t data[256];
    EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 1, data, 256), 0);
    EXPECT_EQ(reader.ReadSectorIds(0, data, 256), 0);
  }
}

TEST_F(ReaderTest, ALaterImageReadsOnlyItsOwnTracks) {
  // Image 1 of three, with a media type that is not 0 and images on both sides
  // of it: a track index out of range, or an entry that points back, would
  // land on bytes of the file.
  const Bytes first = FormattedDisk("", 1, 3).Build();
  Disk middle = FormattedDisk("", 2, 3);
  middle.mediaType = 0x20;
  // Back by image 0's tracks: image 0's track 0, R = 1, which has the same identifier.
  middle.trackOffset[1] = static_cast<uint32_t>(-static_cast<int64_t>(first.size() - 0x2B0));
  Open(Concat({first, middle.Build(), FormattedDisk("", 3, 3).Build()}));
  ASSERT_TRUE(reader.SelectDisk(1));
  uint8_t data[256];
  EXPECT_EQ(reader.ReadSector(1, 0, 0, 1, 1, data, 256), 0);
  for (int32_t track : {-1, 1, 164}) {
    SCOPED_TRACE(track);
    EXPECT_EQ(reader.ReadSectorIds(track, data, 256), 0);
  }
  ASSERT_EQ(reader.ReadSector(0, 0, 0, 1, 1, data, 256), 256);
  EXPECT_EQ(data[3], 2) << "image 1's own track 0";
}

TEST_F(ReaderTest, NothingIsReadWithoutAFile) {
  uint8_t data[256];
  EXPECT_FALSE(reader.SelectDisk(0));
  EXPECT_EQ(reader.GetCurrentDisk(), -1);
  EXPECT_EQ(reader.GetMediaType(), -1);
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 1, data, 256), 0);
  EXPECT_EQ(reader.ReadSectors(0, 0, 0, 1, 1, data, 256), 0);
  EXPECT_EQ(reader.ReadSectorIds(0, data, 256), 0);
}

TEST_F(ReaderTest, CloseKeepsTheNameButNothingElse) {
  Disk disk = FormattedDisk("", 0, 1);
  disk.name = "KEPT";
  OpenAndSelect(disk.Build());
  EXPECT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetDiskCount(), 0);
  EXPECT_EQ(reader.GetCurrentDisk(), -1);
  EXPECT_EQ(reader.GetMediaType(), -1);
  EXPECT_STREQ(reader.GetDiskName(), "KEPT");
  uint8_t data[256];
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 1, data, 256), 0);
}

TEST_F(ReaderTest, OpeningAnotherFileDropsTheSelection) {
  Disk first = FormattedDisk("", 1, 1);
  first.name = "FIRST";
  OpenAndSelect(first.Build());
  // The second file has a track 0 too, but no image of it is selected yet.
  Open(FormattedDisk("", 2, 1).Build());
  EXPECT_EQ(reader.GetCurrentDisk(), -1);
  EXPECT_STREQ(reader.GetDiskName(), "");
  uint8_t data[256];
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 1, data, 256), 0);
  ASSERT_TRUE(reader.SelectDisk(0));
  ASSERT_EQ(reader.ReadSector(0, 0, 0, 1, 1, data, 256), 256);
  EXPECT_EQ(data[3], 2);
}

TEST_F(ReaderTest, SelectionFailsWhenTheHeaderIsGoneSinceOpen) {
  // The second header lies well beyond what the reader reads at the start.
  const Bytes image = FormattedDisk("", 0, 100).Build();
  const fs::path path = dir.path() / "shrinking.d88";
  WriteFile(path, Concat({image, image}));
  ASSERT_TRUE(reader.Open(path.string().c_str()));
  ASSERT_EQ(reader.GetDiskCount(), 2);
  std::error_code error;
  fs::resize_file(path, image.size() + 100, error);
  if (error) GTEST_SKIP() << "the open file cannot be shortened here";
  EXPECT_TRUE(reader.SelectDisk(0));
  EXPECT_FALSE(reader.SelectDisk(1));
  EXPECT_EQ(reader.GetCurrentDisk(), -1);
}

TEST_F(ReaderTest, WhatArrivesOfAFileThatShrankStaysReadable) {
  // Track 50 lies well beyond what the reader reads at the start.
  const Disk disk = FormattedDisk("", 0, 60);
  const Bytes image = disk.Build();
  const fs::path path = dir.path() / "shrinking.d88";
  WriteFile(path, image);
  ASSERT_TRUE(reader.Open(path.string().c_str()));
  ASSERT_TRUE(reader.SelectDisk(0));
  // The file now ends 100 bytes into the data of track 50, R = 1.
  const uint32_t track50 = d88::ReadLE32(image.data() + 0x20 + 4 * 50);
  std::error_code error;
  fs::resize_file(path, track50 + d88::kSectorHeaderSize + 100, error);
  if (error) GTEST_SKIP() << "the open file cannot be shortened here";
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    Bytes data(256);
    ASSERT_EQ(reader.ReadSector(50, 25, 0, 1, 1, data.data(), 256), 100);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 100),
              Bytes(image.begin() + track50 + 16, image.begin() + track50 + 116));
  }
  EXPECT_EQ(reader.GetError(), sys::kFileChanged) << "a short read is no end of the image";
}

// One sector lookup on a hand-made image.
struct LookupCase {
  const char* what;
  std::function<Disk()> disk;
  int32_t track, c, h, r, n, max;
  int32_t result;
  uint8_t firstByte;    // of the data found, when result > 0
  size_t fileSize = 0;  // cut the file to this many bytes, if not 0
};

Disk TrackOf(std::vector<Sector> records, int track = 0) {
  Disk disk;
  disk.tracks[track] = std::move(records);
  return disk;
}

// Track 0 with three sectors R = 1..3 whose bytes are 0xA1, 0xA2 and 0xA3.
Disk ThreeSectors() {
  return TrackOf({MakeSector(0, 0, 1, Filled(256, 0xA1)), MakeSector(0, 0, 2, Filled(256, 0xA2)),
                  MakeSector(0, 0, 3, Filled(256, 0xA3))});
}

TEST_F(ReaderTest, ReadSectorFollowsTheWalkRules) {
  const LookupCase cases[] = {
      {"first record", ThreeSectors, 0, 0, 0, 1, 1, 256, 256, 0xA1},
      {"last position of the track", ThreeSectors, 0, 0, 0, 3, 1, 256, 256, 0xA3},
      {"not on the track", ThreeSectors, 0, 0, 0, 4, 1, 256, 0, 0},
      {"C differs", ThreeSectors, 0, 1, 0, 1, 1, 256, 0, 0},
      {"H differs", ThreeSectors, 0, 0, 1, 1, 1, 256, 0, 0},
      {"N differs", ThreeSectors, 0, 0, 0, 1, 2, 256, 0, 0},
      {"a value outside a byte never matches", ThreeSectors, 0, 256, 0, 1, 1, 256, 0, 0},
      {"max below the data size", ThreeSectors, 0, 0, 0, 2, 1, 100, 100, 0xA2},
      {"max 0", ThreeSectors, 0, 0, 0, 2, 1, 0, 0, 0},
      {"negative max", ThreeSectors, 0, 0, 0, 2, 1, -1, 0, 0},
      {"track -1", ThreeSectors, -1, 0, 0, 1, 1, 256, 0, 0},
      {"track 164", ThreeSectors, 164, 0, 0, 1, 1, 256, 0, 0},
      {"absent track", ThreeSectors, 1, 0, 0, 1, 1, 256, 0, 0},
      {"the last track of the table",
       [] { return TrackOf({MakeSector(81, 1, 1, Filled(256, 0xA1))}, 163); }, 163, 81, 1, 1, 1,
       256, 256, 0xA1},
      {"record after the last position is not searched",
       [] {
         Disk d =
             TrackOf({MakeSector(0, 0, 1, Filled(256, 1)), MakeSector(0, 0, 2, Filled(256, 2))});
         d.tracks[0][0].count = 1;
         d.tracks[0][1].count = 1;
         return d;
       },
       0, 0, 0, 2, 1, 256, 0, 0},
      {"first of two equal identifiers",
       [] {
         return TrackOf(
             {MakeSector(0, 0, 7, Filled(256, 0x71)), MakeSector(0, 0, 7, Filled(256, 0x72))});
       },
       0, 0, 0, 7, 1, 256, 256, 0x71},
      {"matching record with count 0",
       [] {
         Disk d = ThreeSectors();
         d.tracks[0][0].count = 0;
         return d;
       },
       0, 0, 0, 1, 1, 256, 0, 0},
      {"count 0 before the match ends the walk",
       [] {
         Disk d = ThreeSectors();
         d.tracks[0][1].count = 0;
         return d;
       },
       0, 0, 0, 3, 1, 256, 0, 0},
      {"a count at or below its position does not end the walk",
       [] {
         Disk d = ThreeSectors();
         d.tracks[0][1].count = 1;
         return d;
       },
       0, 0, 0, 3, 1, 256, 256, 0xA3},
      {"the count of the record just read ends the walk",
       [] {
         Disk d = ThreeSectors();
         d.tracks[0][1].count = 2;
         return d;
       },
       0, 0, 0, 3, 1, 256, 0, 0},
      {"sector with no data",
       [] {
         return TrackOf({MakeSector(0, 0, 1, {}), MakeSector(0, 0, 2, Filled(9, 9))});
       },
       0, 0, 0, 1, 1, 256, 0, 0},
      {"records are stepped over by their data size",
       [] {
         return TrackOf({MakeSector(0, 0, 1, Filled(1000, 1)),
                         MakeSector(0, 0, 2, Filled(17, 0x22)),
                         MakeSector(0, 0, 3, Filled(256, 0x33))});
       },
       0, 0, 0, 3, 1, 256, 256, 0x33},
      {"records of just over 1 KiB are stepped over",
       [] {
         return TrackOf({MakeSector(0, 0, 1, Filled(1025, 1)), MakeSector(0, 0, 2, Filled(1032, 2)),
                         MakeSector(0, 0, 3, Filled(1040, 3)),
                         MakeSector(0, 0, 4, Filled(256, 0x44))});
       },
       0, 0, 0, 4, 1, 256, 256, 0x44},
      {"a count of 256 or more",
       [] {
         std::vector<Sector> records(299, MakeSector(9, 9, 99, Filled(16, 0)));
         records.push_back(MakeSector(0, 0, 1, Filled(256, 0xA1)));
         return TrackOf(records);
       },
       0, 0, 0, 1, 1, 256, 256, 0xA1},
      {"sector size code 23 is read",
       [] { return TrackOf({MakeSector(0, 0, 1, Filled(256, 0x17), 23)}); }, 0, 0, 0, 1, 23, 256,
       256, 0x17},
      {"sector size code above 23 is refused",
       [] { return TrackOf({MakeSector(0, 0, 1, Filled(256, 1), 24)}); }, 0, 0, 0, 1, 24, 256, 0,
       0},
      {"track offset beyond the image size",
       [] {
         Disk d = ThreeSectors();
         d.imageSize = d88::kHeaderSize - 1;
         return d;
       },
       0, 0, 0, 1, 1, 256, 0, 0},
      {"track offset equal to the image size",
       [] {
         Disk d = ThreeSectors();
         d.imageSize = d88::kHeaderSize;
         return d;
       },
       0, 0, 0, 2, 1, 256, 256, 0xA2},
      {"track offset with its top bit set",
       [] {
         Disk d = ThreeSectors();
         d.trackOffset[0] = 0x80000000u + d88::kHeaderSize;
         return d;
       },
       0, 0, 0, 1, 1, 256, 0, 0},
      {"image size with its top bit set",
       [] {
         Disk d = ThreeSectors();
         d.imageSize = 0xFFFFFFFFu;
         return d;
       },
       0, 0, 0, 1, 1, 256, 0, 0},
      {"file ends inside the data: only the bytes that arrived count", ThreeSectors, 0, 0, 0, 2, 1,
       256, 100, 0xA2, d88::kHeaderSize + 272 + 16 + 100},
      {"file ends inside a record header", ThreeSectors, 0, 0, 0, 2, 1, 256, 0, 0,
       d88::kHeaderSize + 272 + 10},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = c.disk().Build();
    if (c.fileSize != 0) file.resize(c.fileSize);
    OpenAndSelect(file);
    // A second read of the same place gives what the first did.
    for (int attempt = 0; attempt < 2; ++attempt) {
      SCOPED_TRACE(attempt);
      Bytes buffer(300, 0xEE);
      EXPECT_EQ(reader.ReadSector(c.track, c.c, c.h, c.r, c.n, buffer.data(), c.max), c.result);
      if (c.result > 0) {
        EXPECT_EQ(buffer[0], c.firstByte);
      }
      // Nothing is written past what was asked for.
      EXPECT_EQ(buffer[std::max(c.max, 0)], 0xEE);
    }
  }
}

TEST_F(ReaderTest, ReadSectorReadsWholeSectorsOfAnySize) {
  // Sizes around the pieces in which a walk reads its track: a header that
  // straddles a piece, data larger than one, the largest data size.
  const int sizes[] = {2030, 1, 4097, 2048, 65535, 300};
  std::vector<Sector> records;
  for (int i = 0; i < 6; ++i) {
    Bytes data(static_cast<size_t>(sizes[i]));
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k * 7 + i);
    records.push_back(MakeSector(0, 0, static_cast<uint8_t>(i + 1), data));
  }
  OpenAndSelect(TrackOf(records).Build());
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(sizes[i]);
    Bytes data(65535, 0xEE);
    ASSERT_EQ(reader.ReadSector(0, 0, 0, i + 1, 1, data.data(), sizes[i]), sizes[i]);
    data.resize(static_cast<size_t>(sizes[i]));
    EXPECT_EQ(data, records[static_cast<size_t>(i)].data);
  }
  Bytes ids(64);
  EXPECT_EQ(reader.ReadSectorIds(0, ids.data(), 64), 24);
}

TEST_F(ReaderTest, ReadSectorsCrossesTracksAndHeads) {
  OpenAndSelect(FormattedDisk("", 0).Build());
  reader.SetSectorRange(1, 26);
  const struct {
    int32_t track, c, h, r, total;
  } runs[] = {
      {3, 1, 1, 25, 4 * 256},  // head 1 to head 0 of the next cylinder
      {2, 1, 0, 26, 2 * 256},  // head 0 to head 1 of the same cylinder
      {3, 1, 1, 1, 45 * 256},
      {15, 7, 1, 26, 112 * 256},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.track * 100 + run.r);
    Bytes buffer(run.total);
    EXPECT_EQ(reader.ReadSectors(run.track, run.c, run.h, run.r, 1, buffer.data(), run.total),
              run.total);
    EXPECT_EQ(buffer, RunData(run.track, run.r, run.total));
  }
  // The four sectors of the first run, named outright.
  Bytes buffer(4 * 256);
  reader.ReadSectors(3, 1, 1, 25, 1, buffer.data(), 4 * 256);
  const uint8_t expected[4][3] = {{1, 1, 25}, {1, 1, 26}, {2, 0, 1}, {2, 0, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0, std::memcmp(&buffer[256 * i], expected[i], 3)) << i;
  }
}

TEST_F(ReaderTest, ReadSectorsUsesTheSectorRange) {
  OpenAndSelect(FormattedDisk("", 0, 4).Build());
  Bytes buffer(512);
  // The default range is 1..16: after R = 16 the run goes on with R = 1 of track 1.
  ASSERT_EQ(reader.ReadSectors(0, 0, 0, 16, 1, buffer.data(), 512), 512);
  EXPECT_EQ(buffer[2], 16);
  EXPECT_EQ(Bytes(buffer.begin() + 256, buffer.end()), SectorData(0, 1, 1));
  reader.SetSectorRange(5, 20);
  ASSERT_EQ(reader.ReadSectors(0, 0, 0, 20, 1, buffer.data(), 512), 512);
  EXPECT_EQ(Bytes(buffer.begin() + 256, buffer.end()), SectorData(0, 1, 5));
  // From head 1 on to head 0 of the next cylinder, at the range's first too.
  ASSERT_EQ(reader.ReadSectors(1, 0, 1, 20, 1, buffer.data(), 512), 512);
  EXPECT_EQ(Bytes(buffer.begin() + 256, buffer.end()), SectorData(1, 0, 5));
  // Starting above the range, the run never leaves its track.
  reader.SetSectorRange(1, 10);
  Bytes longRun(20 * 256);
  EXPECT_EQ(reader.ReadSectors(1, 0, 1, 20, 1, longRun.data(), 20 * 256), 7 * 256);
}

TEST_F(ReaderTest, ReadSectorsCountsWholePiecesOnly) {
  auto track = [](std::vector<Sector> records) {
    Disk d = TrackOf(std::move(records));
    return d.Build();
  };
  const Bytes full1 = Filled(256, 0x11), full2 = Filled(256, 0x22), full3 = Filled(256, 0x33);
  const Bytes plain =
      track({MakeSector(0, 0, 1, full1), MakeSector(0, 0, 2, full2), MakeSector(0, 0, 3, full3)});
  Bytes cutInData = plain;
  cutInData.resize(d88::kHeaderSize + 272 + 16 + 100);

  const struct {
    const char* what;
    Bytes file;
    int32_t n, total, result;
    Bytes placed;  // expected start of the buffer
  } cases[] = {
      {"total 0", plain, 1, 0, 0, {}},
      {"negative total", plain, 1, -5, 0, {}},
      {"size code above 23", plain, 24, 256, 0, {}},
      {"negative size code", plain, -1, 256, 0, {}},
      {"last piece shorter", plain, 1, 300, 300, Concat({full1, Filled(44, 0x22)})},
      {"second sector missing", track({MakeSector(0, 0, 1, full1), MakeSector(0, 0, 3, full3)}), 1,
       768, 256, full1},
      {"short sector ends the run but its bytes are placed",
       track({MakeSector(0, 0, 1, full1), MakeSector(0, 0, 2, Filled(100, 0x22)),
              MakeSector(0, 0, 3, full3)}),
       1, 768, 256, Concat({full1, Filled(100, 0x22)})},
      {"oversized sector gives its first piece",
       track({MakeSector(0, 0, 1, Concat({full1, Filled(256, 0x99)})), MakeSector(0, 0, 2, full2)}),
       1, 512, 512, Concat({full1, full2})},
      {"the first of two records of one identifier, in a run",
       track({MakeSector(0, 0, 1, full1), MakeSector(0, 0, 1, full3), MakeSector(0, 0, 2, full2)}),
       1, 512, 512, Concat({full1, full2})},
      {"size code 0 takes 128 bytes from each sector",
       track({MakeSector(0, 0, 1, full1, 0), MakeSector(0, 0, 2, full2, 0)}), 0, 256, 256,
       Concat({Filled(128, 0x11), Filled(128, 0x22)})},
      {"file ends inside a later sector", cutInData, 1, 768, 256, full1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenAndSelect(c.file);
    Bytes buffer(1024, 0xEE);
    EXPECT_EQ(reader.ReadSectors(0, 0, 0, 1, c.n, buffer.data(), c.total), c.result);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.placed.size()), c.placed);
    EXPECT_EQ(buffer[std::max(c.total, 0)], 0xEE);
  }
}

TEST_F(ReaderTest, ReadSectorIdsListsStoredOrder) {
  OpenAndSelect(FormattedDisk("", 0, 3).Build());
  const struct {
    int32_t len, result;
  } cases[] = {{8, 8}, {6, 4}, {0, 0}, {-4, 0}, {104, 104}, {400, 104}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.len);
    Bytes buffer(400, 0xEE);
    EXPECT_EQ(reader.ReadSectorIds(1, buffer.data(), c.len), c.result);
    for (int32_t i = 0; i < c.result / 4; ++i) {
      EXPECT_EQ(Bytes(&buffer[4 * i], &buffer[4 * i + 4]),
                (Bytes{0, 1, static_cast<uint8_t>(i + 1), 1}));
    }
    EXPECT_EQ(buffer[c.result], 0xEE);
  }
  Bytes buffer(8);
  EXPECT_EQ(reader.ReadSectorIds(164, buffer.data(), 8), 0);
  EXPECT_EQ(reader.ReadSectorIds(5, buffer.data(), 8), 0);
}

TEST_F(ReaderTest, ReadSectorIdsGoesOnPastCountZeroUntilTheFileEnds) {
  Disk disk = TrackOf({MakeSector(0, 0, 9, Filled(16, 0)), MakeSector(0, 0, 8, Filled(16, 0)),
                       MakeSector(0, 0, 7, Filled(16, 0))});
  for (Sector& s : disk.tracks[0]) s.count = 0;
  Bytes file = disk.Build();
  file.resize(file.size() - 10);  // the last record's header is whole, its data is not
  OpenAndSelect(file);
  Bytes buffer(64);
  EXPECT_EQ(reader.ReadSectorIds(0, buffer.data(), 64), 12);
  EXPECT_EQ(buffer[2], 9);
  EXPECT_EQ(buffer[6], 8);
  EXPECT_EQ(buffer[10], 7);
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 8, 1, buffer.data(), 16), 0);
}

TEST_F(ReaderTest, AWalkReadsAtMost65535Records) {
  // Each track holds empty records whose counts never end the walk, with the
  // wanted sector at one position among them.
  constexpr int kLongest = 70000;
  const int32_t positions[] = {65533, 65534, 65535, kLongest};
  Disk disk;
  for (int track = 0; track < 4; ++track) {
    Sector empty = MakeSector(9, 9, 99, {});
    empty.count = 1;  // names position 0 as the last, which the walk is past
    std::vector<Sector>& records = disk.tracks[track];
    records.assign(static_cast<size_t>(positions[track]), empty);
    records.front().count = 3;
    Sector wanted = MakeSector(0, 0, 1, Filled(256, 0x5A));
    wanted.count = 1;
    records.push_back(wanted);
  }
  OpenAndSelect(disk.Build());
  const struct {
    int32_t position, result;
  } cases[] = {{65533, 256}, {65534, 256}, {65535, 0}, {kLongest, 0}};
  for (int track = 0; track < 4; ++track) {
    SCOPED_TRACE(cases[track].position);
    uint8_t data[256];
    EXPECT_EQ(reader.ReadSector(track, 0, 0, 1, 1, data, 256), cases[track].result);
  }
  Bytes ids(4 * (kLongest + 1));
  EXPECT_EQ(reader.ReadSectorIds(3, ids.data(), static_cast<int32_t>(ids.size())),
            4 * disk::kMaxRecordsPerTrack);
  // On the track whose sector is the last record walked, that sector is listed last.
  EXPECT_EQ(reader.ReadSectorIds(1, ids.data(), static_cast<int32_t>(ids.size())), 4 * 65535);
  EXPECT_EQ(Bytes(ids.begin() + 4 * 65534, ids.begin() + 4 * 65535), (Bytes{0, 0, 1, 1}));
}

// Tracks 0..3 all start at one chain: `before` empty records, the sectors
// R 1..16 of each of the four tracks (each R its track's byte), a second
// C 0 H 0 R 3 that no walk may take, and `after` empty records.
Bytes SharedChain(int before, int after) {
  Disk disk;
  Sector empty = MakeSector(9, 9, 99, {});
  std::vector<Sector>& chain = disk.tracks[0];
  chain.assign(static_cast<size_t>(before), empty);
  for (int t = 0; t < 4; ++t) {
    for (int r = 1; r <= 16; ++r) {
      chain.push_back(MakeSector(static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2),
                                 static_cast<uint8_t>(r), Filled(256, static_cast<uint8_t>(t))));
    }
  }
  chain.push_back(MakeSector(0, 0, 3, Filled(256, 0xEE)));
  chain.insert(chain.end(), static_cast<size_t>(after), empty);
  for (Sector& record : chain) record.count = 0xFFFF;  // ends no walk before the bound
  for (int t = 1; t < 4; ++t) disk.trackOffset[t] = d88::kHeaderSize;
  return disk.Build();
}

TEST_F(ReaderTest, TracksThatShareALongChainWalkItOnce) {
  FakeSource source(SharedChain(3000, 3000));
  // On the heap: the reader holds megabytes of memo, more than a thread's stack.
  const auto fresh = std::make_unique<D88Image>();
  ASSERT_TRUE(fresh->Open(source));
  ASSERT_TRUE(fresh->SelectDisk(0));
  fresh->SetSectorRange(1, 16);
  Bytes data(16 * 256);
  for (int pass = 0; pass < 3; ++pass) {
    for (int t = 0; t < 4; ++t) {
      SCOPED_TRACE(t);
      // Each sector read alone, then the track in one run, as a file system does.
      for (int r = 1; r <= 16; ++r) {
        ASSERT_EQ(fresh->ReadSector(t, t / 2, t % 2, r, 1, data.data(), 256), 256);
        EXPECT_EQ(data[0], r == 3 && t == 0 ? 0 : t) << "the first of two records is the one read";
      }
      const disk::RunRead run = fresh->ReadRun({t, t / 2, t % 2, 1}, 1, data.data(), 16 * 256);
      EXPECT_EQ(run.read, 16 * 256);
      EXPECT_EQ(data, Filled(16 * 256, static_cast<uint8_t>(t)));
      EXPECT_EQ(fresh->ReadSector(t, t / 2, t % 2, 17, 1, data.data(), 256), 0);
    }
  }
  EXPECT_EQ(fresh->WalkCount(), 1);
  EXPECT_EQ(fresh->GetError(), 0);
}

TEST_F(ReaderTest, AFailedReadPastEverySectorWantedFailsNothing) {
  // The walk finds its sectors after 300 records and goes on across 10,000
  // more for the index, which the window's first read does not reach.
  const Bytes image = SharedChain(300, 10000);
  int failedBeyond = 0;  // runs whose failures all fell after the sectors were found
  for (int skip = 0; skip < 12; ++skip) {
    SCOPED_TRACE(skip);
    FakeSource source(image);
    const auto fresh = std::make_unique<D88Image>();
    ASSERT_TRUE(fresh->Open(source));
    ASSERT_TRUE(fresh->SelectDisk(0));
    fresh->SetSectorRange(1, 16);
    source.FailReads(skip, 1, EIO);
    Bytes data(16 * 256);
    const disk::RunRead run = fresh->ReadRun({1, 0, 1, 1}, 1, data.data(), 16 * 256);
    const bool failed = source.Reads() > skip;
    if (run.read == 16 * 256) {
      failedBeyond += failed;
      EXPECT_EQ(run.error, 0);
      EXPECT_EQ(fresh->GetError(), 0);
    } else {
      EXPECT_EQ(run.error, EIO);
    }
    source.FailReads(0, 0, 0);
    const disk::RunRead again = fresh->ReadRun({1, 0, 1, 1}, 1, data.data(), 16 * 256);
    EXPECT_EQ(again.read, 16 * 256);
    EXPECT_EQ(again.error, 0) << "the next read tries afresh";
  }
  EXPECT_GT(failedBeyond, 0) << "no failure fell after the sectors were found";
}

// Writes `parts` at their offsets into a sparse file; false if the file system
// cannot hold it.
bool WriteSparse(const fs::path& path, const std::vector<std::pair<uint64_t, Bytes>>& parts) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (const auto& [offset, bytes] : parts) {
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  return static_cast<bool>(file);
}

TEST_F(ReaderTest, NoPositionAt2GiBOrBeyondIsUsed) {
  // Image 0 is a bare header whose size puts image 1 just below 2 GiB. Image 1
  // has a track just below 2 GiB whose first record's data runs past it, and
  // a track whose offset lands beyond 2 GiB.
  constexpr uint32_t kSecond = 0x7FFF0000u;
  Disk first;
  first.imageSize = kSecond;
  Disk second;
  second.imageSize = 0x00FFFFFFu;
  second.trackOffset[0] = 0xFF00u;   // starts at 2^31 - 256
  second.trackOffset[1] = 0x10000u;  // starts at 2^31
  Bytes record(16, 0);
  record[2] = 1;
  record[3] = 1;
  record[4] = 2;                       // two records on the track
  record[0x0E] = record[0x0F] = 0xFF;  // the next one would start past 2^31
  const fs::path path = dir.path() / "large.d88";
  if (!WriteSparse(path, {{0, first.Build()},
                          {kSecond, second.Build()},
                          {kSecond + 0xFF00u, record},
                          {kSecond + 0x10000u + 0x100u, Bytes(1, 0)}})) {
    GTEST_SKIP() << "no room for a sparse file of 2 GiB";
  }
  ASSERT_TRUE(reader.Open(path.string().c_str()));
  EXPECT_EQ(reader.GetDiskCount(), 2);  // the next start would be past 2^31
  ASSERT_TRUE(reader.SelectDisk(1));
  Bytes buffer(64);
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 2, 1, buffer.data(), 64), 0);
  EXPECT_EQ(reader.ReadSectorIds(0, buffer.data(), 64), 4);
  EXPECT_EQ(reader.ReadSectorIds(1, buffer.data(), 64), 0);

  // The last position that can be held: a header there is indexed.
  Disk bare;
  bare.imageSize = 0x7FFFFFFFu;
  const fs::path last = dir.path() / "last.d88";
  if (!WriteSparse(last, {{0, bare.Build()}, {0x7FFFFFFFu, bare.Build()}})) {
    GTEST_SKIP() << "no room for a sparse file of 2 GiB";
  }
  ASSERT_TRUE(reader.Open(last.string().c_str()));
  EXPECT_EQ(reader.GetDiskCount(), 2);
  ASSERT_TRUE(reader.SelectDisk(1));
  EXPECT_EQ(reader.GetImageOffset(), 0x7FFFFFFF);
}

}  // namespace
}  // namespace d88test
