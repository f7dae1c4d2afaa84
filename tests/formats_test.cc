// The format table and the view of a disk: an input is read through the
// row its content names, and a disk read as values and written again by
// that row's writer is the container it was read from.
#include "formats/formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d88/memory_source.h"
#include "disk/disk.h"
#include "fs/fat8/fat8.h"
#include "sample/fat8_builder.h"
#include "sample/image_builder.h"

namespace {

using d88sample::Bytes;

// Reads every disk of `bytes` through the table and writes them again.
Bytes ReadAndWrite(const Bytes& bytes, std::string* format) {
  // Failures here are recorded without stopping, since the function returns a value; the caller's
  // comparison of the bytes then fails as well.
  d88::MemorySource source(bytes.data(), bytes.size());
  formats::Input input;
  EXPECT_EQ(input.Open(source), 0);
  *format = input.GetFormat().name;
  std::vector<disk::Disk> disks;
  disk::View& view = input.GetView();
  for (int32_t index = 0; index < view.GetDiskCount(); ++index) {
    // The disk must be selected before ReadDisk, which takes the view and no index.
    EXPECT_TRUE(view.SelectDisk(index));
    disks.emplace_back();
    EXPECT_TRUE(disk::ReadDisk(view, &disks.back()).ok());
  }
  Bytes written;
  // All disks go to the writer in one call, so a container of several comes back as one run of
  // bytes in the same order.
  EXPECT_TRUE(input.GetFormat().write(disks, &written).ok());
  return written;
}

TEST(FormatsTest, AD88DiskReadAsValuesWritesBackAsItWas) {
  using d88sample::MakeSector;
  // Gathers what a careless round trip would normalise away: status and density marks, a repeated
  // R, and sectors out of numeric order.
  d88sample::Disk marks;
  marks.name = "MARKS";
  marks.writeProtect = 0x10;
  marks.mediaType = 0x20;
  d88sample::Sector deleted = MakeSector(0, 0, 1, Bytes(256, 0xE5));
  deleted.deleted = 0x10;
  d88sample::Sector crc = MakeSector(0, 0, 2, Bytes(256, 0x11));
  crc.status = 0xB0;
  d88sample::Sector fm = MakeSector(0, 0, 3, Bytes(128, 0x22), 0);
  fm.density = 0x40;
  marks.tracks[0] = {deleted, crc, fm, MakeSector(0, 0, 3, Bytes(256, 0x33))};  // R 3 twice
  // R 9 stands before R 1 and must stay there. The size code 3 fits 1024 bytes (128 << 3), while
  // 10 bytes fit no size code, so the data length has to be kept on its own.
  marks.tracks[1] = {MakeSector(0, 1, 9, Bytes(1024, 1), 3), MakeSector(0, 1, 1, Bytes(10, 2))};
  // Track 7 is cylinder 3, head 1 (3 * 2 + 1); tracks 2 to 6 are left out and must still be absent
  // after writing.
  marks.tracks[7] = {MakeSector(3, 1, 5, {})};  // after absent tracks; no data at all
  struct Case {
    const char* what;
    Bytes container;
  };
  const Case cases[] = {
      {"a formatted system disk", d88sample::FormattedDisk("IPL:QWILTO :1.0", 1).Build()},
      {"marks, sizes, order and absent tracks", marks.Build()},
      {"a FAT8 disk of each layout, one container",
       d88sample::Concat({d88sample::Fat8Disk(fat8::kLayouts[0], {}).Build(),
                          d88sample::Fat8Disk(fat8::kLayouts[1], {}).Build(),
                          d88sample::Fat8Disk(fat8::kLayouts[2], {}).Build(),
                          d88sample::Fat8Disk(fat8::kLayouts[3], {}).Build()})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string format;
    // Whole containers are compared, headers and track offsets included, not just sector data.
    EXPECT_EQ(ReadAndWrite(c.container, &format), c.container);
    EXPECT_EQ(format, "D88");
  }
}

TEST(FormatsTest, ATrackReadAsValuesSaysWhereEachSectorsDataLies) {
  d88sample::Disk disk;
  // The two sectors differ in length and fill, so a position that is off by a header or by one
  // sector shows up in the comparison.
  disk.tracks[2] = {d88sample::MakeSector(1, 0, 1, Bytes(256, 7)),
                    d88sample::MakeSector(1, 0, 2, Bytes(128, 8), 0)};
  const Bytes bytes = disk.Build();
  d88::MemorySource source(bytes.data(), bytes.size());
  formats::Input input;
  ASSERT_EQ(input.Open(source), 0);
  ASSERT_TRUE(input.GetView().SelectDisk(0));
  const disk::Track track = input.GetView().ReadTrack(2);
  ASSERT_EQ(track.sectors.size(), 2u);
  for (const disk::Sector& sector : track.sectors) {
    // The length must match before memcmp, which reads data.size() bytes from the position given
    // in the container.
    ASSERT_EQ(sector.where.length, static_cast<int32_t>(sector.data.size()));
    EXPECT_EQ(
        std::memcmp(bytes.data() + sector.where.position, sector.data.data(), sector.data.size()),
        0);
  }
  // A track the disk does not have reads as one with no sectors.
  EXPECT_TRUE(input.GetView().ReadTrack(3).sectors.empty());
}

TEST(FormatsTest, TheWriterRefusesWhatARecordCannotHold) {
  disk::Disk large;
  large.tracks.resize(1);
  disk::Sector sector;
  // 0x10000 is one more than the 16-bit data size in a D88 sector header can express.
  sector.data.resize(0x10000);
  large.tracks[0].sectors.push_back(sector);
  disk::Disk tooManyTracks;
  // The D88 header has room for 164 track offsets, so 165 is the first count that cannot be
  // stored.
  tooManyTracks.tracks.resize(165);
  for (const disk::Disk& disk : {large, tooManyTracks}) {
    // Filled beforehand, so that anything appended before the refusal would show.
    Bytes written = {1, 2, 3};
    const sys::Status status = formats::Formats()[0].write({disk}, &written);
    EXPECT_EQ(status.kind, sys::Status::Kind::kRefused);
    EXPECT_EQ(written, (Bytes{1, 2, 3}));  // nothing appended
  }
}

TEST(FormatsTest, AFormatIsFoundByItsExtensionInAnyCase) {
  // Only the last extension of the file name counts, and it must match whole: dots in a directory
  // are ignored and "d888" is not taken for "d88".
  const struct {
    const char* path;
    const char* format;
  } cases[] = {
      {"disk.d88", "D88"}, {"DISK.D77", "D88"},   {"a.b/disk.D68", "D88"},
      {"disk", "none"},    {"disk.d888", "none"}, {"dir.d88/disk", "none"},
  };
  for (const auto& c : cases) {
    const formats::Format* format = formats::FormatOfName(c.path);
    // An unknown extension gives nullptr, replaced here by "none" so that both sides are text to
    // compare.
    EXPECT_STREQ(format != nullptr ? format->name : "none", c.format) << c.path;
  }
}

}  // namespace
