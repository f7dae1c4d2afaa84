// The DCP, NFD and IMD codecs: a disk of each geometry a format holds reads
// back as it was written, the layouts sit where the field's readers look for
// them, a header that lies is refused with the place, and what a format
// cannot hold is named.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "d88/little_endian.h"
#include "d88/memory_source.h"
#include "disk/disk.h"
#include "formats/dcp.h"
#include "formats/imd.h"
#include "formats/nfd.h"
#include "sys/file.h"
#include "testing/fake_source.h"

namespace {

using Bytes = std::vector<uint8_t>;
using formats::Loss;

// One row per format and revision, so the tests can drive the codecs through the same steps. The
// tests read an answer above 0 from recognise as "mine". losses lists what write would drop or
// change, and write still succeeds when that list is not empty. write takes a list of disks, but
// these formats refuse more than one.
struct Codec {
  const char* name;
  int (*recognise)(sys::ByteSource&);
  sys::Status (*read)(sys::ByteSource&, std::vector<disk::Disk>*);
  std::vector<Loss> (*losses)(const disk::Disk&);
  sys::Status (*write)(const std::vector<disk::Disk>&, Bytes*);
};

const Codec kDcp = {"DCP", formats::RecogniseDcp, formats::ReadDcp, formats::LossesDcp,
                    formats::WriteDcp};
const Codec kNfd = {"NFD r0", formats::RecogniseNfd, formats::ReadNfd, formats::LossesNfd,
                    formats::WriteNfd};
// Shares its recogniser and reader with kNfd, since one pair of functions handles both revisions.
// Only the losses and the writer differ, so a change to ReadNfd touches both rows.
const Codec kNfdR1 = {"NFD r1", formats::RecogniseNfd, formats::ReadNfd, formats::LossesNfdR1,
                      formats::WriteNfdR1};
const Codec kImd = {"IMD", formats::RecogniseImd, formats::ReadImd, formats::LossesImd,
                    formats::WriteImd};

// The source only points into bytes and lives for this one call.
sys::Status Read(const Codec& codec, const Bytes& bytes, std::vector<disk::Disk>* disks) {
  d88::MemorySource source(bytes.data(), bytes.size());
  return codec.read(source, disks);
}

// Builds a sector whose ID agrees with its place: track 5 gives C 2, H 1. The size follows from n
// as 128 << n, so n 3 gives 1024 bytes. Callers that want an ID or a length that disagrees must
// change it afterwards.
disk::Sector MakeSector(size_t track, int r, int n, uint8_t density = disk::kDensityMfm) {
  disk::Sector sector;
  sector.c = static_cast<uint8_t>(track / 2);
  sector.h = static_cast<uint8_t>(track % 2);
  sector.r = static_cast<uint8_t>(r);
  sector.n = static_cast<uint8_t>(n);
  sector.flags = {density, 0, disk::kStatusNormal};
  sector.data.resize(size_t{128} << n);
  // The start value depends on the track and R, so data that lands in the wrong sector shows up:
  // track 3 R 1 starts at 3 * 31 + 7 = 100 and counts up, wrapping at 256.
  for (size_t i = 0; i < sector.data.size(); ++i) {
    sector.data[i] = static_cast<uint8_t>(track * 31 + static_cast<size_t>(r) * 7 + i);
  }
  if (r == 2) sector.data.assign(sector.data.size(), 0xE5);  // one byte: IMD compresses it
  return sector;
}

// The shape of a two-sided disk with equal tracks. n is the size code, so a sector holds 128 << n
// bytes.
struct Geometry {
  const char* name;
  int cylinders, sectors, n;
  uint8_t mediaType;
  // Generate changes only the size and density of that track. The 26 sectors come from the
  // geometry's own count, so a geometry that sets this needs sectors to be 26.
  bool basic;  // track 0 head 0 is 26 x 128 in FM
};

// The last number of the name is 128 << n, so the two must change together. This one comes to 77 *
// 2 * 8 * 1024 = 1261568 bytes, the whole-disk size that the DCP tests below spell out.
const Geometry k2hd = {"2HD 77x2x8x1024", 77, 8, 3, 0x20, false};
const Geometry k2hdBasic = {"N88-BASIC 2HD", 77, 26, 1, 0x20, true};
const Geometry k144 = {"2HD 80x2x18x512", 80, 18, 2, 0x20, false};
const Geometry k2dd = {"2DD 80x2x8x512", 80, 8, 2, 0x10, false};
const Geometry k2dd256 = {"2DD 80x2x16x256", 80, 16, 1, 0x10, false};
const Geometry k2d = {"2D 40x2x16x256", 40, 16, 1, 0x00, false};

// Lays out tracks as cylinder * 2 + head and pushes sectors in R order, so index i of a track
// holds R i + 1. The functions that mark or damage a disk count on both.
disk::Disk Generate(const Geometry& geometry) {
  disk::Disk disk;
  disk.mediaType = geometry.mediaType;
  disk.tracks.resize(static_cast<size_t>(geometry.cylinders) * 2);
  for (size_t track = 0; track < disk.tracks.size(); ++track) {
    const bool fm = geometry.basic && track == 0;
    for (int r = 1; r <= geometry.sectors; ++r) {
      disk.tracks[track].sectors.push_back(
          MakeSector(track, r, fm ? 0 : geometry.n, fm ? disk::kDensityFm : disk::kDensityMfm));
    }
  }
  return disk;
}

// What NFD holds beside plain sectors: marks and any status, sizes mixed in
// a track, sectors out of R order, an ID unlike the track's, a short track,
// and the disk's comment and write protection.
void NfdMarks(disk::Disk* disk) {
  // NfdMarks needs at least seven sectors on track 3 and tracks up to 6. What it sets must stay
  // within what both NFD revisions hold, because the round trip expects no losses.
  disk->comment = "a comment";
  disk->writeProtected = true;
  std::vector<disk::Sector>& three = disk->tracks[3].sectors;
  three[1].flags.deleted = disk::kDeletedData;
  three[2].flags.status = disk::kStatusDataCrcError;
  // The order is density, deleted mark, status. Here the mark and a status that also says deleted
  // stand together, whereas R 2 above has the mark with a normal status.
  three[3].flags = {disk::kDensityMfm, disk::kDeletedData, disk::kStatusDeleted};
  three[4].flags.status = disk::kStatusIdCrcError;
  three[5].flags.status = disk::kStatusNoAddressMark;
  // Comes after the marks, and swaps R 1 with R 7, neither of which carries one. The order on the
  // track is then 7, 2, 3, 4, 5, 6, 1.
  std::swap(three[0], three[6]);
  std::vector<disk::Sector>& five = disk->tracks[5].sectors;
  // A 128-byte FM sector among larger MFM ones: NFD records size and density per sector, so one
  // track may mix both.
  five[0] = MakeSector(5, 1, 0, disk::kDensityFm);
  // C may be nearly anything here except 0xFF, which r0 takes for an unused record.
  five[1].c = 0x50;
  five[1].h = 0x07;
  disk->tracks[6].sectors.resize(1);
}

// What IMD holds: deleted data, data errors, both, an unavailable sector,
// sectors out of R order, maps of C and H, a size table, a short track.
void ImdMarks(disk::Disk* disk) {
  // The text has to open with an IMD header line of its own. The writer puts one before a comment
  // that lacks it, and the disk would then not read back equal.
  disk->comment = "IMD 1.18: 31/12/2026 01:00:00\r\nA disk\r\n";
  std::vector<disk::Sector>& three = disk->tracks[3].sectors;
  three[1].flags.deleted = disk::kDeletedData;
  three[2].flags.status = disk::kStatusDataCrcError;
  three[3].flags = {disk::kDensityMfm, disk::kDeletedData, disk::kStatusDataCrcError};
  // The empty data and the status go together. With a normal status, an empty sector counts as a
  // loss, because IMD can hold it only as one with no data mark.
  three[4].data.clear();
  three[4].flags.status = disk::kStatusNoDataMark;
  std::swap(three[0], three[6]);
  std::vector<disk::Sector>& five = disk->tracks[5].sectors;
  // Stays MFM, unlike its NFD counterpart, because an IMD track has one density. The size differs
  // from its neighbours', which calls for the size table.
  five[0] = MakeSector(5, 1, 0);
  // C and H are changed in different sectors, so the two maps are needed independently of each
  // other.
  five[1].c = 0x50;
  five[2].h = 0x07;
  disk->tracks[6].sectors.resize(1);
}

// adorn adds the marks that the format can hold on top of the plain geometry, or is null for none.
struct RoundTrip {
  const Codec* codec;
  Geometry geometry;
  void (*adorn)(disk::Disk*);
};

// Writes a disk, reads it back and writes it again. The DCP cases have no marks, because DCP would
// lose deleted data, error status, sector order, mixed sizes and foreign IDs. A new case must pair
// a geometry with marks its format holds in full.
TEST(DumpsTest, AGeneratedDiskReadsBackAsItWasWritten) {
  const RoundTrip cases[] = {
      {&kDcp, k2hd, nullptr},       {&kDcp, k2hdBasic, nullptr},  {&kDcp, k144, nullptr},
      {&kDcp, k2dd, nullptr},       {&kDcp, k2dd256, nullptr},    {&kNfd, k2hd, NfdMarks},
      {&kNfd, k2hdBasic, NfdMarks}, {&kNfd, k2dd, NfdMarks},      {&kNfd, k2d, NfdMarks},
      {&kNfdR1, k2hd, NfdMarks},    {&kNfdR1, k2dd, NfdMarks},    {&kNfdR1, k2d, NfdMarks},
      {&kImd, k2hd, ImdMarks},      {&kImd, k2hdBasic, ImdMarks}, {&kImd, k144, ImdMarks},
      {&kImd, k2dd, ImdMarks},      {&kImd, k2d, ImdMarks},
  };
  for (const RoundTrip& trip : cases) {
    SCOPED_TRACE(std::string(trip.codec->name) + " " + trip.geometry.name);
    disk::Disk disk = Generate(trip.geometry);
    if (trip.adorn != nullptr) trip.adorn(&disk);
    // A format that reports no loss promises an equal disk, which the comparison below then holds
    // it to.
    EXPECT_EQ(trip.codec->losses(disk), std::vector<Loss>{});
    Bytes bytes;
    ASSERT_TRUE(trip.codec->write({disk}, &bytes).ok());
    d88::MemorySource source(bytes.data(), bytes.size());
    EXPECT_GT(trip.codec->recognise(source), 0);
    std::vector<disk::Disk> back;
    const sys::Status read = trip.codec->read(source, &back);
    ASSERT_TRUE(read.ok()) << read.message;
    ASSERT_EQ(back.size(), 1u);
    // Generate leaves the sectors' where unset while a reader fills it in, so this equality has to
    // look past where a sector was found.
    EXPECT_TRUE(back[0] == disk);
    // The second write starts from the reader's disk, so anything the reader leaves behind that
    // could sway the writer would show here.
    Bytes again;
    ASSERT_TRUE(trip.codec->write(back, &again).ok());
    EXPECT_TRUE(again == bytes) << "the same disk is written as the same bytes";
  }
}

// A DCP of media 0x01 with only the two tracks of cylinder 0 stored.
Bytes SmallDcp() {
  // The header takes 0xA2 (162) bytes: the media code in byte 0, then the track flags, with track
  // t's at byte 1 + t.
  Bytes bytes(0xA2, 0);
  bytes[0] = 0x01;
  bytes[1] = 1;  // track 0
  bytes[2] = 1;  // track 1
  // Each 1024-byte sector is filled with its running number over both tracks, from 1 to 16. Track
  // 1 R 8 is thus all 16, and a sector read from the wrong offset has the wrong number.
  for (int i = 0; i < 2 * 8 * 1024; ++i) bytes.push_back(static_cast<uint8_t>(i / 1024 + 1));
  return bytes;
}

TEST(DumpsTest, ADcpFlagsTrackTAtBytePlusOneAndStoresDataFrom0xA2) {
  const Bytes bytes = SmallDcp();
  std::vector<disk::Disk> disks;
  ASSERT_TRUE(Read(kDcp, bytes, &disks).ok());
  ASSERT_EQ(disks.size(), 1u);
  const disk::Disk& disk = disks[0];
  EXPECT_EQ(disk.mediaType, 0x20);
  // The disk ends at the last flagged track and is not filled up to the geometry's 154.
  ASSERT_EQ(disk.tracks.size(), 2u);
  ASSERT_EQ(disk.tracks[1].sectors.size(), 8u);
  const disk::Sector& first = disk.tracks[0].sectors[0];
  // where.position is the offset in the file, here the first byte after the header.
  EXPECT_EQ(first.where.position, 0xA2);
  EXPECT_EQ(first.data, Bytes(1024, 1));
  const disk::Sector& last = disk.tracks[1].sectors[7];
  EXPECT_EQ((std::vector<int>{last.c, last.h, last.r, last.n}), (std::vector<int>{0, 1, 8, 3}));
  EXPECT_EQ(last.data, Bytes(1024, 16));
  Bytes written;
  ASSERT_TRUE(formats::WriteDcp(disks, &written).ok());
  // The writer must leave the absent tracks unflagged and without data to arrive at the same 16384
  // data bytes.
  EXPECT_EQ(written, bytes);
  // A file of the whole disk under a map that flags none is the whole disk.
  Bytes whole(0xA2 + 1261568, 0);
  // The flags all stay 0, so by the map alone this file would hold no data. Its size decides:
  // 1261568 bytes after the header are exactly a whole disk of this media. A size that fits
  // neither reading is refused, as the lying headers show.
  whole[0] = 0x01;
  disks.clear();
  ASSERT_TRUE(Read(kDcp, whole, &disks).ok());
  EXPECT_EQ(disks[0].tracks.size(), 154u);
}

// An NFD r0 of three sectors on track 0 (an unused record between them) and
// one on track 1.
Bytes SmallNfd() {
  // The r0 header has a fixed size: 163 tracks of 26 records of 16 bytes from 0x120 end at
  // 0x10A00, and 16 more bytes follow.
  Bytes bytes(0x10A10, 0);
  std::memcpy(bytes.data(), "T98FDDIMAGE.R0", 14);
  std::memcpy(bytes.data() + 0x10, "hi", 2);
  // The header's size, little-endian. Sector data starts at this offset.
  d88::PutLE32(bytes.data() + 0x110, 0x10A10);
  // Read back as write protection.
  bytes[0x114] = 1;
  bytes[0x115] = 2;
  // An empty slot has to be marked. Left at zero it would pass for a sector with C 0, H 0, R 0 and
  // N 0.
  for (size_t record = 0; record < 163 * 26; ++record) {
    std::memset(&bytes[0x120 + record * 16], 0xFF, 4);  // C, H, R and N of an unused record
  }
  // The first four bytes are C, H, R and N. Against the expected sectors, byte 4 is 1 for MFM,
  // byte 5 is 1 for deleted data and byte 6 is the status. Values not given are zero, so the
  // middle row equals the unused slots filled in above.
  const uint8_t records[][12] = {
      {0, 0, 1, 1, 1, 0, 0x00, 0x00, 0, 0, 0x90},
      {0xFF, 0xFF, 0xFF, 0xFF},
      {0, 0, 2, 0, 0, 1, 0xB0, 0x40, 0x20, 0x60, 0x90},
  };
  for (size_t slot = 0; slot < 3; ++slot) std::memcpy(&bytes[0x120 + slot * 16], records[slot], 12);
  // Slots are fixed in r0: track 1 starts 26 records after track 0, however few of those are used.
  const uint8_t other[12] = {0, 1, 7, 1, 1, 0, 0, 0x04, 0, 0, 0x90};
  std::memcpy(&bytes[0x120 + 26 * 16], other, 12);
  // Data follows in record order, 128 << N bytes each, and the unused slot takes none. The 256 +
  // 128 + 256 bytes bring the file's end to 0x10C90, which one of the refusal messages quotes.
  bytes.insert(bytes.end(), 256, 0x11);
  bytes.insert(bytes.end(), 128, 0x22);
  bytes.insert(bytes.end(), 256, 0x33);
  return bytes;
}

// An NFD r1: track 0 with a sector that has one retry copy and a plain one,
// track 1 unformatted, track 2 with a sector and a diagnostic record.
Bytes SmallNfdR1() {
  // The fixed part ends at 0x3C0. A track's block is a 16-byte head and 16 bytes per record, so
  // two records make 48: track 2's block is at 0x3F0 and the header ends at 0x420. The refusal
  // cases patch these offsets as literals, so a change here must be carried there.
  const size_t track0 = 0x3C0, track2 = track0 + 48, headerSize = track2 + 48;
  Bytes bytes(headerSize, 0);
  std::memcpy(bytes.data(), "T98FDDIMAGE.R1", 14);
  d88::PutLE32(bytes.data() + 0x110, static_cast<uint32_t>(headerSize));
  bytes[0x115] = 2;
  // One 32-bit offset per track from 0x120. Track 1's stays 0, which marks it as unformatted.
  d88::PutLE32(bytes.data() + 0x120, static_cast<uint32_t>(track0));
  d88::PutLE32(bytes.data() + 0x120 + 2 * 4, static_cast<uint32_t>(track2));
  // The block opens with the number of sectors. The number of diagnostic records comes two bytes
  // in, as set for track 2 below.
  bytes[track0] = 2;
  // Byte 10 counts the retry copies here, so the first sector has 256 bytes of data and then 256
  // more for its copy.
  const uint8_t sectors[][12] = {
      {0, 0, 1, 1, 1, 0, 0xB0, 0x40, 0x20, 0x20, 1, 0x10},
      {0, 0, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0x10},
  };
  std::memcpy(&bytes[track0 + 16], sectors[0], 12);
  std::memcpy(&bytes[track0 + 32], sectors[1], 12);
  bytes[track2] = 1;
  bytes[track2 + 2] = 1;
  const uint8_t sector[12] = {1, 0, 1, 0, 0, 1, 0, 0, 0, 0x40, 0, 0x10};
  std::memcpy(&bytes[track2 + 16], sector, 12);
  // Byte 9 counts retry copies and the four bytes from 10 give the length, here 10.
  const uint8_t diagnostic[16] = {0x06, 1, 0, 9, 1, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0x10, 0};
  std::memcpy(&bytes[track2 + 32], diagnostic, 16);
  bytes.insert(bytes.end(), 256, 0x11);
  // Lies between the two sectors' data. A reader that did not step over it would give R 2 the 0x99
  // bytes in place of 0x33.
  bytes.insert(bytes.end(), 256, 0x99);  // the retry copy
  bytes.insert(bytes.end(), 256, 0x33);
  bytes.insert(bytes.end(), 128, 0x44);
  bytes.insert(bytes.end(), 10, 0x55);  // the diagnostic record's data
  return bytes;
}

// A sector as a reader should deliver it. track is its place on the disk, while c and h come from
// its ID and may differ. The flags are density, deleted mark and status, in that order.
struct Expected {
  size_t track;
  int c, h, r, n;
  disk::SectorFlags flags;
  Bytes data;
};

// Checks that the disk holds these sectors and no others. Sectors of one track must be listed in
// the order they are stored, not by R. A failed assertion leaves only this helper, and the calling
// test goes on.
void ExpectSectors(const disk::Disk& disk, const std::vector<Expected>& expected) {
  // The total catches sectors that nobody listed, which the loop alone would pass over.
  size_t count = 0;
  for (const disk::Track& track : disk.tracks) count += track.sectors.size();
  EXPECT_EQ(count, expected.size());
  // For each track, the index of the sector to compare next.
  std::vector<size_t> next(disk.tracks.size(), 0);
  for (const Expected& sector : expected) {
    SCOPED_TRACE("track " + std::to_string(sector.track) + " R " + std::to_string(sector.r));
    ASSERT_LT(sector.track, disk.tracks.size());
    ASSERT_LT(next[sector.track], disk.tracks[sector.track].sectors.size());
    const disk::Sector& got = disk.tracks[sector.track].sectors[next[sector.track]++];
    EXPECT_EQ((std::vector<int>{got.c, got.h, got.r, got.n}),
              (std::vector<int>{sector.c, sector.h, sector.r, sector.n}));
    EXPECT_TRUE(got.flags == sector.flags);
    EXPECT_EQ(got.data, sector.data);
  }
}

// Reads a hand-made file of each revision, so the offsets are checked apart from the writer. A
// mistake shared by reader and writer would slip through the round trip.
TEST(DumpsTest, AnNfdReadsItsRecordsAndItsDataWhereBothRevisionsPutThem) {
  constexpr uint8_t kMfm = disk::kDensityMfm, kFm = disk::kDensityFm;
  std::vector<disk::Disk> disks;
  ASSERT_TRUE(Read(kNfd, SmallNfd(), &disks).ok());
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].comment, "hi");
  EXPECT_TRUE(disks[0].writeProtected);
  EXPECT_EQ(disks[0].mediaType, 0x20);
  ExpectSectors(disks[0], {
                              {0, 0, 0, 1, 1, {kMfm, 0, 0}, Bytes(256, 0x11)},
                              {0, 0, 0, 2, 0, {kFm, 0x10, 0xB0}, Bytes(128, 0x22)},
                              {1, 0, 1, 7, 1, {kMfm, 0, 0}, Bytes(256, 0x33)},
                          });
  // The controller's bytes are made anew as the pin above has them.
  Bytes written;
  ASSERT_TRUE(formats::WriteNfd(disks, &written).ok());
  Bytes expected = SmallNfd();
  // The writer packs the records: the unused one between is dropped.
  std::memcpy(&expected[0x130], &expected[0x140], 16);
  // The sector at 0x140 has moved down to 0x130, so its old slot becomes an unused one: zeros with
  // 0xFF in the first four bytes. The data area stays as it is, since the dropped record had no
  // data.
  std::memset(&expected[0x140], 0, 16);
  std::memset(&expected[0x140], 0xFF, 4);
  EXPECT_EQ(written, expected);

  // Emptied so that disks[0] below can only be the r1 disk.
  disks.clear();
  ASSERT_TRUE(Read(kNfdR1, SmallNfdR1(), &disks).ok());
  EXPECT_EQ(disks[0].mediaType, 0x00);
  ASSERT_EQ(disks[0].tracks.size(), 3u);
  // The unformatted track keeps its place as an empty one, otherwise track 2 would slide to index
  // 1.
  EXPECT_TRUE(disks[0].tracks[1].sectors.empty());
  ExpectSectors(disks[0], {
                              {0, 0, 0, 1, 1, {kMfm, 0, 0xB0}, Bytes(256, 0x11)},
                              {0, 0, 0, 2, 1, {kMfm, 0, 0}, Bytes(256, 0x33)},
                              {2, 1, 0, 1, 0, {kFm, 0x10, 0}, Bytes(128, 0x44)},
                          });
}

// An IMD of two tracks: one at 500 kbit/s MFM with both maps, a size table,
// a compressed sector and a deleted one with a data error; one with an
// unavailable sector.
Bytes SmallImd() {
  // The text and its closing 0x1A take 42 bytes, so the first track starts at 0x2A.
  const std::string header = "IMD 1.18: 31/12/2026 01:00:00\r\nTwo tracks\x1A";
  Bytes bytes(header.begin(), header.end());
  // The five-byte head is mode, cylinder, head with the two map bits, sector count and size code,
  // where 0xFF announces a size table. Then come the R map 1 2, the C map 9 9, the H map 1 1, and
  // the 16-bit little-endian sizes 128 and 256.
  bytes.insert(bytes.end(), {3, 0, 0xC0, 2, 0xFF, 1, 2, 9, 9, 1, 1, 0x80, 0x00, 0x00, 0x01});
  // Record type 2 stores one byte for the whole sector, so 0xAA stands for 128 bytes. Type 7 is
  // the deleted one with a data error, and its 256 bytes follow.
  bytes.insert(bytes.end(), {2, 0xAA, 7});
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  // Cylinder 1 head 1, so track 3, with a single R 5 of size code 1. Record type 0 has no data
  // after it.
  bytes.insert(bytes.end(), {3, 1, 1, 1, 1, 5, 0});
  return bytes;
}

TEST(DumpsTest, AnImdReadsItsRecordsAndWritesBackTheSameBytes) {
  std::vector<disk::Disk> disks;
  const Bytes bytes = SmallImd();
  ASSERT_TRUE(Read(kImd, bytes, &disks).ok());
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].comment, "IMD 1.18: 31/12/2026 01:00:00\r\nTwo tracks");
  EXPECT_EQ(disks[0].mediaType, 0x20);
  Bytes counting(256);
  for (int i = 0; i < 256; ++i) counting[i] = static_cast<uint8_t>(i);
  constexpr uint8_t kMfm = disk::kDensityMfm;
  // C 9 and H 1 come from the maps, while the sectors still sit on track 0, which the track head
  // names. The unavailable sector keeps size code 1 though its data is empty.
  ExpectSectors(disks[0], {
                              {0, 9, 1, 1, 0, {kMfm, 0, 0}, Bytes(128, 0xAA)},
                              {0, 9, 1, 2, 1, {kMfm, 0x10, 0xB0}, counting},
                              {3, 1, 1, 5, 1, {kMfm, 0, 0xF0}, {}},
                          });
  Bytes written;
  ASSERT_TRUE(formats::WriteImd(disks, &written).ok());
  // For the same bytes the writer must compress the 0xAA sector, use the maps and the size table
  // on the first track, and leave them out on the second, whose IDs match its place.
  EXPECT_EQ(written, bytes);
  // A comment of another format gets a header line before it.
  disks[0].comment = "hi";
  written.clear();
  ASSERT_TRUE(formats::WriteImd(disks, &written).ok());
  EXPECT_EQ(std::string(written.begin(), written.begin() + 22), "IMD 1.18: d88conv\r\nhi\x1A");
}

// A damaged file and the exact message its reader must give. Rewording a message in a codec means
// changing it here too.
struct Lie {
  const char* what;
  const Codec* codec;
  Bytes bytes;
  const char* message;
};

// Overwrites bytes in a copy, so the shared samples stay intact. It never grows the vector: at
// plus the length of with must stay within it.
Bytes Patched(Bytes bytes, size_t at, std::vector<uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes Appended(Bytes bytes, std::vector<uint8_t> with) {
  bytes.insert(bytes.end(), with.begin(), with.end());
  return bytes;
}

TEST(DumpsTest, AHeaderThatLiesIsRefusedWithThePlace) {
  const Bytes dcp = SmallDcp(), nfd = SmallNfd(), r1 = SmallNfdR1(), imd = SmallImd();
  // Counts back from the end over the last track (7), the 256 data bytes, the 3 bytes of record
  // types and fill, and the first track's head, maps and sizes (15): 323 - 281 = 42. It must
  // follow any change in SmallImd.
  const size_t imdTracks = imd.size() - 3 - 256 - 15 - 7;  // where the first track record starts
  // A case spoils one spot of a good file, so the check it aims at is the one to answer. In the
  // diagnostic record case, byte 9 becomes 255 retry copies and the length 0xFFFFFFFF. That makes
  // 256 * 4294967295 = 1099511627520 bytes, which the reader must work out without wrapping at 32
  // bits.
  const Lie lies[] = {
      {"a DCP shorter than its header", &kDcp, Bytes(100, 1),
       "DCP: 100 bytes, shorter than the 162-byte header"},
      {"an unknown media code", &kDcp, Patched(dcp, 0, {0x07}),
       "DCP: media code 0x07 is none of 0x01 0x02 0x03 0x04 0x05 0x08 0x11 0x19 0x21"},
      {"a flag of 2", &kDcp, Patched(dcp, 6, {2}), "DCP: track 5's flag 0x02 is neither 0 nor 1"},
      {"a track past the geometry", &kDcp, Patched(dcp, 1 + 158, {1}),
       "DCP: track 158 is flagged, past the 154 tracks of DCP media 0x01"},
      {"a map that the size belies", &kDcp, Patched(dcp, 3, {1}),
       "DCP: 16384 data bytes, where the flagged tracks take 24576 and the whole disk 1261568"},
      {"an NFD shorter than its header", &kNfd, Cut(nfd, 100),
       "NFD: 100 bytes, shorter than the 288-byte header"},
      {"another signature", &kNfd, Patched(nfd, 13, {'2'}),
       "NFD: no T98FDDIMAGE.R0 or .R1 signature"},
      {"an r0 header smaller than its records", &kNfd, Patched(nfd, 0x110, {0x20, 0x01, 0, 0}),
       "NFD: header size 0x120 is less than the 0x10A10 its fixed part takes"},
      {"a header past the end", &kNfd, Patched(nfd, 0x110, {0xFF, 0xFF, 0xFF, 0x7F}),
       "NFD: header size 0x7FFFFFFF passes the file's end at 0x10C90"},
      {"a size code of 9", &kNfd, Patched(nfd, 0x123, {9}),
       "NFD: track 0's sector R 1 has size code 9, past 7"},
      {"data short of the records", &kNfd, Cut(nfd, nfd.size() - 1),
       "NFD: track 1's sector R 7: its data passes the file's end"},
      {"an r1 shorter than its header", &kNfdR1, Cut(r1, 500),
       "NFD: 500 bytes, shorter than revision 1's 960-byte header"},
      {"records in the fixed header", &kNfdR1, Patched(r1, 0x120, {0x00, 0x01, 0, 0}),
       "NFD: track 0's records at 0x100 lie outside the header (0x3C0 to 0x420)"},
      {"a record count of 300", &kNfdR1, Patched(r1, 0x3F0, {0x2C, 0x01}),
       "NFD: track 2's record count 300 exceeds 26"},
      {"records past the header", &kNfdR1, Patched(r1, 0x3F2, {3}),
       "NFD: track 2's 1 sector and 3 diagnostic records pass the header's end at 0x420"},
      {"retry copies past the end", &kNfdR1, Patched(r1, 0x3D0 + 10, {200}),
       "NFD: track 0's sector R 1: its data passes the file's end"},
      {"a diagnostic record past the end", &kNfdR1,
       Patched(r1, 0x410 + 9, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       "NFD: track 2's diagnostic record 0: its 1099511627520 bytes pass the file's end"},
      {"no IMD signature", &kImd, Patched(imd, 0, {'X'}), "IMD: no \"IMD \" at the start"},
      {"no end of the comment", &kImd, Cut(imd, 20), "IMD: the comment has no 0x1A after it"},
      {"a short track header", &kImd, Appended(imd, {3, 2, 0}),
       "IMD: 3 bytes at 0x143, short of a track's 5-byte header"},
      {"head 2", &kImd, Patched(imd, imdTracks + 2, {0xC2}), "IMD: the track at 0x2A names head 2"},
      {"cylinder 90", &kImd, Patched(imd, imdTracks + 1, {90}),
       "IMD: cylinder 90 head 0: cylinder 90 is past the 82 a disk holds"},
      {"mode 7", &kImd, Patched(imd, imdTracks, {7}),
       "IMD: cylinder 0 head 0: mode 7 is none of 0-5"},
      {"size code 8", &kImd, Patched(imd, imdTracks + 4, {8}),
       "IMD: cylinder 0 head 0: size code 8 is none of 0-7 or 0xFF"},
      {"maps past the end", &kImd, Patched(imd, imdTracks + 3, {200}),
       "IMD: cylinder 0 head 0: its 200 sectors' maps pass the file's end"},
      {"a size of 300", &kImd, Patched(imd, imdTracks + 11, {0x2C, 0x01}),
       "IMD: cylinder 0 head 0: the size table gives R 1 300 bytes, which no size code names"},
      {"record type 9", &kImd, Patched(imd, imdTracks + 15, {9}),
       "IMD: cylinder 0 head 0: R 1's record type 9 is none of 0-8"},
      {"data past the end", &kImd, Cut(imd, imd.size() - 8),
       "IMD: cylinder 0 head 0: R 2's data passes the file's end"},
      {"a track twice", &kImd, Patched(imd, imd.size() - 6, {0, 0}),
       "IMD: cylinder 0 head 0: a second record of this track"},
  };
  for (const Lie& lie : lies) {
    SCOPED_TRACE(lie.what);
    std::vector<disk::Disk> disks;
    const sys::Status status = Read(*lie.codec, lie.bytes, &disks);
    // Refused means the content is wrong. A read error gives kFailed, as the last test checks.
    EXPECT_EQ(status.kind, sys::Status::Kind::kRefused);
    EXPECT_EQ(status.message, lie.message);
    // A reader must leave the list untouched even when the fault comes late, as with the second
    // record of an IMD track.
    EXPECT_TRUE(disks.empty());
  }
}

// A disk with faults and the losses expected for it. The lists are compared in order, so they run
// by track and then by sector.
struct Losses {
  const char* what;
  const Codec* codec;
  disk::Disk disk;
  std::vector<Loss> losses;
};

// Gives each fault a track of its own, so a loss names just one place: index 1 of track 3 is
// reported as cylinder 1 head 1 R 2.
disk::Disk DcpFaults() {
  disk::Disk disk = Generate(k2hd);
  disk.tracks[3].sectors[1].flags.deleted = disk::kDeletedData;
  disk.tracks[3].sectors[2].flags.status = disk::kStatusDataCrcError;
  std::swap(disk.tracks[4].sectors[0], disk.tracks[4].sectors[1]);
  disk.tracks[5].sectors.pop_back();
  disk.tracks[6].sectors[0].data.resize(100);
  disk.tracks[7].sectors.push_back(MakeSector(7, 9, 3));
  disk.tracks[8].sectors[0].c = 5;
  disk.tracks[9].sectors[0].flags.density = disk::kDensityFm;
  // One replacement causes two losses, since both the size code and the 512 bytes differ from the
  // track's.
  disk.tracks[10].sectors[0] = MakeSector(10, 1, 2);
  disk.tracks[11].sectors[0].flags.density = 0x01;  // MFM: bit 6 alone says FM
  disk.tracks[12].sectors[0].flags.density = 0x41;
  // Grows the disk from 154 tracks. The empty ones up to 159 are no loss, and only track 160,
  // cylinder 80, which gets a sector, is reported.
  disk.tracks.resize(161);
  disk.tracks[160].sectors.push_back(MakeSector(160, 1, 3));
  // DCP does not keep it, yet it must not appear among the losses. The name in NfdFaults is there
  // for the same check.
  disk.comment = "not content";
  return disk;
}

disk::Disk NfdFaults() {
  disk::Disk disk = Generate(k2hd);
  // Pads the 8 sectors to 27 with copies of R 1, one past NFD's limit. The repeated R is itself no
  // loss.
  disk.tracks[2].sectors.resize(27, MakeSector(2, 1, 3));
  // Only the code changes and the data stays at 1024 bytes. The bad code is reported alone,
  // without a second loss for the length.
  disk.tracks[3].sectors[0].n = 8;
  disk.tracks[4].sectors[0].data.resize(100);
  disk.tracks[5].sectors[0].c = 0xFF;
  // Index 163 is the 164th track. r0 stops at 163 tracks and loses it, while r1 holds it. With the
  // 0xFF in C above, that is why r1's expected list is two entries shorter.
  disk.tracks.resize(164);
  disk.tracks[163].sectors.push_back(MakeSector(163, 1, 3));
  disk.name = "NOT CONTENT";
  return disk;
}

disk::Disk ImdFaults() {
  disk::Disk disk = Generate(k2dd);
  // One more than the 255 that IMD holds in a track.
  disk.tracks[2].sectors.resize(256, MakeSector(2, 1, 2));
  disk.tracks[3].sectors[1].flags.density = disk::kDensityFm;
  disk.tracks[4].sectors[0].n = 9;
  disk.tracks[5].sectors[0].data.resize(100);
  disk.tracks[6].sectors[0].flags.status = disk::kStatusIdCrcError;
  // The status stays normal, so the sector would come back changed, with the status for a missing
  // data mark.
  disk.tracks[7].sectors[0].data.clear();
  disk.tracks[8].sectors[0].flags = {disk::kDensityMfm, 0, disk::kStatusDeleted};  // held
  // Bit 6 alone says FM: neither track mixes densities.
  for (disk::Sector& sector : disk.tracks[9].sectors) sector.flags.density = disk::kDensityFm;
  disk.tracks[9].sectors[1].flags.density = 0x41;
  disk.tracks[10].sectors[1].flags.density = 0x01;
  return disk;
}

// Checks the list of losses, then that writing goes ahead regardless and yields a file its own
// reader accepts.
TEST(DumpsTest, WhatAFormatCannotHoldIsNamedWithItsPlace) {
  const Losses cases[] = {
      {"DCP",
       &kDcp,
       DcpFaults(),
       {
           {"cylinder 1 head 1 R 2", "deleted data mark"},
           {"cylinder 1 head 1 R 3", "FDC status 0xB0 (data CRC error)"},
           {"cylinder 2 head 0", "sectors out of R order (interleave)"},
           {"cylinder 2 head 1 R 8", "missing sector, held as zeros"},
           {"cylinder 3 head 0 R 1", "100 bytes of data, where the track's sectors hold 1024"},
           {"cylinder 3 head 1 R 9", "sector outside R 1-8"},
           {"cylinder 4 head 0 R 1", "ID C 5 H 0, held as the track's own"},
           {"cylinder 4 head 1 R 1", "FM, where the track is MFM"},
           {"cylinder 5 head 0 R 1", "size code 2, where the track's is 3"},
           {"cylinder 5 head 0 R 1", "512 bytes of data, where the track's sectors hold 1024"},
           {"cylinder 6 head 0 R 1", "FM, where the track is MFM"},
           {"cylinder 80 head 0", "track past the 77 cylinders of DCP media 0x01"},
       }},
      {"NFD r0",
       &kNfd,
       NfdFaults(),
       {
           {"cylinder 1 head 0", "27 sectors, NFD holds 26"},
           {"cylinder 1 head 1 R 1", "size code 8, NFD holds 0-7"},
           {"cylinder 2 head 0 R 1", "100 bytes of data, where size code 3 holds 1024"},
           {"cylinder 2 head 1 R 1", "ID C 0xFF, which marks an unused record"},
           {"cylinder 81 head 1", "track past the 163 tracks NFD holds"},
       }},
      {"NFD r1",
       &kNfdR1,
       NfdFaults(),
       {
           {"cylinder 1 head 0", "27 sectors, NFD holds 26"},
           {"cylinder 1 head 1 R 1", "size code 8, NFD holds 0-7"},
           {"cylinder 2 head 0 R 1", "100 bytes of data, where size code 3 holds 1024"},
       }},
      {"IMD",
       &kImd,
       ImdFaults(),
       {
           {"cylinder 1 head 0", "256 sectors, IMD holds 255"},
           {"cylinder 1 head 1", "FM and MFM in one track"},
           {"cylinder 2 head 0 R 1", "size code 9, IMD holds 0-8"},
           {"cylinder 2 head 1 R 1", "100 bytes of data, where size code 2 holds 512"},
           {"cylinder 3 head 0 R 1",
            "FDC status 0xA0 (ID CRC error), which IMD holds as a data error"},
           {"cylinder 3 head 1 R 1", "no data, which IMD holds as FDC status 0xF0 (no data mark)"},
       }},
  };
  for (const Losses& loss : cases) {
    SCOPED_TRACE(loss.what);
    EXPECT_EQ(loss.codec->losses(loss.disk), loss.losses);
    // What is written anyway is a file of the format that holds the rest.
    Bytes bytes;
    ASSERT_TRUE(loss.codec->write({loss.disk}, &bytes).ok());
    std::vector<disk::Disk> back;
    const sys::Status read = Read(*loss.codec, bytes, &back);
    ASSERT_TRUE(read.ok()) << read.message;
    // One pass through the format removes what it cannot hold, so the disk read back has nothing
    // left to lose.
    EXPECT_EQ(loss.codec->losses(back[0]), std::vector<Loss>{});
    // A track past the faults: a sector left out shifts no other.
    EXPECT_EQ(back[0].tracks[20], loss.disk.tracks[20]);
  }
}

// A D88 density byte may hold other bits: bit 6 alone says FM, and the
// codecs that keep density write what it says.
TEST(DumpsTest, ADensityByteIsFmByBit6Alone) {
  // Whole tracks get the odd byte, because IMD would report a track that mixes densities.
  disk::Disk disk = Generate(k2d);
  for (disk::Sector& sector : disk.tracks[0].sectors) sector.flags.density = 0x41;
  for (disk::Sector& sector : disk.tracks[1].sectors) sector.flags.density = 0x01;
  for (const Codec* codec : {&kNfd, &kNfdR1, &kImd}) {
    SCOPED_TRACE(codec->name);
    EXPECT_EQ(codec->losses(disk), std::vector<Loss>{});
    Bytes bytes;
    ASSERT_TRUE(codec->write({disk}, &bytes).ok());
    std::vector<disk::Disk> back;
    ASSERT_TRUE(Read(*codec, bytes, &back).ok());
    // The plain constant comes back, not 0x41. The extra bits are dropped without being listed as
    // a loss.
    EXPECT_EQ(back[0].tracks[0].sectors[0].flags.density, disk::kDensityFm);
    EXPECT_EQ(back[0].tracks[1].sectors[0].flags.density, disk::kDensityMfm);
  }
}

TEST(DumpsTest, EachFormatKnowsOnlyItsOwnFiles) {
  // The size of a whole DCP disk but without the 162-byte header, so the media code in the first
  // byte must not be enough to claim it.
  Bytes hdm(1261568, 0);
  hdm[0] = 0x01;  // a raw 2HD dump whose first byte is a DCP media code
  // A DCP cut short or padded is still DCP, for its reader to refuse.
  const Bytes cut = Cut(SmallDcp(), SmallDcp().size() - 1), padded = Appended(SmallDcp(), {0});
  const Bytes files[] = {SmallDcp(), SmallNfd(),   SmallNfdR1(), SmallImd(),
                         hdm,        Bytes(10, 0), cut,          padded};
  // NFD stands here once, because both revisions use the same recogniser. It must therefore claim
  // the r0 and the r1 sample.
  const Codec* codecs[] = {&kDcp, &kNfd, &kImd};
  // Row i belongs to files[i] and the columns follow codecs, so the tables must be extended
  // together.
  const bool own[][3] = {{true, false, false}, {false, true, false},  {false, true, false},
                         {false, false, true}, {false, false, false}, {false, false, false},
                         {true, false, false}, {true, false, false}};
  for (size_t file = 0; file < std::size(files); ++file) {
    for (size_t codec = 0; codec < std::size(codecs); ++codec) {
      SCOPED_TRACE("file " + std::to_string(file) + " " + codecs[codec]->name);
      d88::MemorySource source(files[file].data(), files[file].size());
      EXPECT_EQ(codecs[codec]->recognise(source) > 0, own[file][codec]);
    }
  }
}

TEST(DumpsTest, EachFormatHoldsOneDisk) {
  const disk::Disk disk = Generate(k2d);
  for (const Codec* codec : {&kDcp, &kNfd, &kNfdR1, &kImd}) {
    SCOPED_TRACE(codec->name);
    Bytes bytes;
    const sys::Status status = codec->write({disk, disk}, &bytes);
    EXPECT_EQ(status.kind, sys::Status::Kind::kRefused);
    // Only the wording common to the formats is matched, not the whole message.
    EXPECT_NE(status.message.find("holds one disk, not 2"), std::string::npos);
  }
}

TEST(DumpsTest, AReadThatFailsOnceCostsNothingAndOneThatFailsForGoodIsAFailure) {
  const struct {
    const Codec* codec;
    Bytes bytes;
  } cases[] = {{&kDcp, SmallDcp()}, {&kNfd, SmallNfd()}, {&kImd, SmallImd()}};
  for (const auto& file : cases) {
    SCOPED_TRACE(file.codec->name);
    d88test::FakeSource once(file.bytes);
    // A single failure has to be absorbed by trying again, and the disk still arrives.
    once.FailReads(0, 1, EIO);
    std::vector<disk::Disk> disks;
    EXPECT_TRUE(file.codec->read(once, &disks).ok());
    EXPECT_EQ(disks.size(), 1u);
    d88test::FakeSource always(file.bytes);
    // Three failures are enough for the reader to give up.
    always.FailReads(0, 3, EIO);
    disks.clear();
    const sys::Status status = file.codec->read(always, &disks);
    EXPECT_EQ(status.kind, sys::Status::Kind::kFailed);
    EXPECT_EQ(status.code, EIO);
    // The first three letters are the prefix of the messages: "NFD r0" gives "NFD".
    std::string expected(file.codec->name, 3);
    expected += ": a read failed: ";
    expected += sys::ErrorText(EIO);
    EXPECT_EQ(status.message, expected);
    EXPECT_TRUE(disks.empty());
  }
}

}  // namespace
