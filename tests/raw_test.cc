// Raw dumps and FDI: every geometry of the field read and written back byte
// for byte, through the format table as the commands read them; what each
// cannot hold of a disk named place by place; lying FDI headers refused.
#include "formats/raw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d88/little_endian.h"
#include "d88/memory_source.h"
#include "d88/writer.h"
#include "formats/fdi.h"
#include "formats/formats.h"
#include "testing/generated_disk.h"

namespace {

using Bytes = std::vector<uint8_t>;
using formats::Geometry;

Bytes D88Of(const std::vector<disk::Disk>& disks) {
  Bytes bytes;
  EXPECT_TRUE(d88::WriteD88(disks, &bytes).ok());
  return bytes;
}

// The disks that `bytes`, named `path`, holds, read through the table as
// every command reads an input: as the D88 form the view serves.
std::vector<disk::Disk> ReadThroughTable(const Bytes& bytes, const char* path, std::string* format,
                                         const Geometry* geometry = nullptr) {
  d88::MemorySource source(bytes.data(), bytes.size());
  formats::Input input;
  formats::Reading reading;
  reading.anyFormat = true;
  reading.path = path;
  reading.geometry = geometry;
  EXPECT_EQ(input.Open(source, reading), 0);
  EXPECT_TRUE(input.Refusal().ok()) << input.Refusal().message;
  *format = input.GetFormat().name;
  std::vector<disk::Disk> disks;
  for (int32_t index = 0; index < input.GetView().GetDiskCount(); ++index) {
    EXPECT_TRUE(input.GetView().SelectDisk(index));
    disks.emplace_back();
    EXPECT_TRUE(disk::ReadDisk(input.GetView(), &disks.back()).ok());
  }
  return disks;
}

struct Shape {
  const char* path;
  Geometry geometry;
  int64_t size;
};

// Every size of the table, and the two that the extension settles.
const Shape kShapes[] = {
    {"a.2d", {40, 2, 16, 1, false}, 327680},   {"a.img", {40, 2, 8, 2, false}, 327680},
    {"a.2dd", {80, 2, 16, 1, false}, 655360},  {"a.IMG", {80, 2, 8, 2, false}, 655360},
    {"a.hdm", {77, 2, 8, 3, false}, 1261568},  {"a.img", {80, 2, 18, 2, false}, 1474560},
    {"a.xdf", {80, 2, 9, 2, false}, 737280},   {"a.dup", {40, 2, 9, 2, false}, 368640},
    {"a.2hd", {77, 2, 26, 1, false}, 1025024}, {"a.hdm", {77, 2, 26, 1, true}, 1021696},
    {"a.2d", {35, 1, 16, 1, false}, 143360},
};

TEST(RawTest, EveryGeometryGoesToD88AndBackByteForByte) {
  uint32_t seed = 1;
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(std::string(shape.path) + " " + formats::ToString(shape.geometry));
    EXPECT_EQ(formats::DumpSize(shape.geometry), shape.size);
    const disk::Disk made = d88test::GeneratedDisk(shape.geometry, seed++);
    EXPECT_TRUE(formats::LossesRaw(made).empty());
    Bytes dump;
    ASSERT_TRUE(formats::WriteRaw({made}, &dump).ok());
    ASSERT_EQ(static_cast<int64_t>(dump.size()), shape.size);
    std::string format;
    const std::vector<disk::Disk> read = ReadThroughTable(dump, shape.path, &format);
    EXPECT_EQ(format, "raw");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], made) << "the sectors, as D88 holds them";
    // Back from the D88 form: the same dump, and the same disk from a D88 file.
    Bytes again;
    ASSERT_TRUE(formats::WriteRaw(read, &again).ok());
    EXPECT_EQ(again, dump);
    Bytes container;
    ASSERT_TRUE(d88::WriteD88(read, &container).ok());
    EXPECT_EQ(ReadThroughTable(container, "a.d88", &format), read);
    EXPECT_EQ(format, "D88");
  }
}

TEST(RawTest, EveryGeometryGoesToFdiAndBackByteForByte) {
  uint32_t seed = 100;
  for (const Shape& shape : kShapes) {
    if (shape.geometry.fmTrack0) continue;  // one sector size a file
    SCOPED_TRACE(formats::ToString(shape.geometry));
    const disk::Disk made = d88test::GeneratedDisk(shape.geometry, seed++);
    EXPECT_TRUE(formats::LossesFdi(made).empty());
    Bytes fdi;
    ASSERT_TRUE(formats::WriteFdi({made}, &fdi).ok());
    EXPECT_EQ(static_cast<int64_t>(fdi.size()), formats::kFdiHeaderSize + shape.size);
    std::string format;
    const std::vector<disk::Disk> read = ReadThroughTable(fdi, "a.bin", &format);
    EXPECT_EQ(format, "FDI");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], made);
    Bytes again;
    ASSERT_TRUE(formats::WriteFdi(read, &again).ok());
    EXPECT_EQ(again, fdi);
  }
}

TEST(RawTest, AGeometryGivenReadsASizeNoTableHas) {
  const Geometry odd = {42, 2, 16, 1, false};  // 84 tracks, as F-BASIC disks have
  const disk::Disk made = d88test::GeneratedDisk(odd, 7);
  Bytes dump;
  ASSERT_TRUE(formats::WriteRaw({made}, &dump).ok());
  std::string format;
  EXPECT_EQ(ReadThroughTable(dump, "a.2d", &format, &odd), std::vector<disk::Disk>{made});
  EXPECT_EQ(format, "raw");
  ReadThroughTable(dump, "a.2d", &format);
  EXPECT_EQ(format, "D88") << "no geometry, no dump";
}

TEST(RawTest, GeometriesAreReadAsTheOptionTakesThem) {
  const struct {
    const char* text;
    bool ok;
    Geometry geometry;
  } cases[] = {
      {"77x2x8x1024", true, {77, 2, 8, 3, false}},
      {"40X1X16X256", true, {40, 1, 16, 1, false}},
      {"77x2x8x1000", false, {}},
      {"77x3x8x1024", false, {}},
      {"83x2x8x1024", false, {}},
      {"77x2x0x1024", false, {}},
      {"77x2x8", false, {}},
      {"77x2x8x1024x", false, {}},
      {"-1x2x8x1024", false, {}},
      {"9999999x2x8x1024", false, {}},
  };
  for (const auto& c : cases) {
    Geometry read;
    EXPECT_EQ(formats::ParseGeometry(c.text, &read), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(read, c.geometry) << c.text;
    }
  }
}

// A 2D disk with one change, and what a dump and FDI would lose of it.
TEST(RawTest, EachLossIsNamedWhereItIs) {
  const Geometry geometry = {40, 2, 16, 1, false};
  const disk::Disk base = d88test::GeneratedDisk(geometry, 3);
  const auto sector = [](disk::Disk& d, int32_t track, int32_t index) -> disk::Sector& {
    return d.tracks[static_cast<size_t>(track)].sectors[static_cast<size_t>(index)];
  };
  struct Case {
    const char* what;
    void (*change)(disk::Disk& d, disk::Sector& (*at)(disk::Disk&, int32_t, int32_t));
    std::vector<std::string> losses;
  };
  using At = disk::Sector& (*)(disk::Disk&, int32_t, int32_t);
  const Case cases[] = {
      {"deleted by its flag",
       [](disk::Disk& d, At at) { at(d, 6, 4).flags.deleted = disk::kDeletedData; },
       {"cylinder 3 head 0 R 5: deleted data mark"}},
      {"deleted by its status",
       [](disk::Disk& d, At at) { at(d, 6, 4).flags.status = disk::kStatusDeleted; },
       {"cylinder 3 head 0 R 5: deleted data mark"}},
      {"a data CRC error",
       [](disk::Disk& d, At at) { at(d, 1, 0).flags.status = disk::kStatusDataCrcError; },
       {"cylinder 0 head 1 R 1: FDC status 0xB0 (data CRC error)"}},
      {"interleave",
       [](disk::Disk& d, At) { std::swap(d.tracks[2].sectors[0], d.tracks[2].sectors[1]); },
       {"cylinder 1 head 0: sectors out of R order (interleave)"}},
      {"a missing sector",
       [](disk::Disk& d, At) { d.tracks[3].sectors.erase(d.tracks[3].sectors.begin() + 2); },
       {"cylinder 1 head 1 R 3: missing sector (zeros)"}},
      {"an extra sector",
       [](disk::Disk& d, At at) {
         disk::Sector extra = at(d, 0, 0);
         extra.r = 17;
         d.tracks[0].sectors.push_back(extra);
       },
       {"cylinder 0 head 0 R 17: extra sector (outside R 1-16)"}},
      {"a second record of an R",
       [](disk::Disk& d, At at) { d.tracks[0].sectors.push_back(at(d, 0, 3)); },
       {"cylinder 0 head 0 R 4: extra sector (a second record of its R)"}},
      {"another size",
       [](disk::Disk& d, At at) {
         at(d, 4, 0).n = 2;
         at(d, 4, 0).data.resize(512);
       },
       {"cylinder 2 head 0 R 1: size code 2 (the dump holds 256 bytes)"}},
      {"a short sector",
       [](disk::Disk& d, At at) { at(d, 5, 9).data.resize(100); },
       {"cylinder 2 head 1 R 10: 100 bytes stored (the dump holds 256)"}},
      {"a sector of no data",
       [](disk::Disk& d, At at) { at(d, 5, 9).data.clear(); },
       {"cylinder 2 head 1 R 10: 0 bytes stored (the dump holds 256)"}},
      {"FM",
       [](disk::Disk& d, At at) { at(d, 7, 1).flags.density = disk::kDensityFm; },
       {"cylinder 3 head 1 R 2: FM (single density)"}},
      {"FM with another bit",
       [](disk::Disk& d, At at) { at(d, 7, 1).flags.density = 0x41; },
       {"cylinder 3 head 1 R 2: FM (single density)"}},
      {"MFM with another bit", [](disk::Disk& d, At at) { at(d, 7, 1).flags.density = 0x01; }, {}},
      {"an identifier not its place",
       [](disk::Disk& d, At at) { at(d, 8, 0).c = 9; },
       {"cylinder 4 head 0 R 1: identifier C 9 H 0 (the dump holds C 4 H 0)"}},
      {"a missing track",
       [](disk::Disk& d, At) { d.tracks[9].sectors.clear(); },
       {"cylinder 4 head 1: missing track (16 sectors of zeros)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk::Disk changed = base;
    c.change(changed, sector);
    std::vector<std::string> raw, fdi;
    for (const formats::Loss& loss : formats::LossesRaw(changed)) raw.push_back(ToString(loss));
    for (const formats::Loss& loss : formats::LossesFdi(changed)) fdi.push_back(ToString(loss));
    EXPECT_EQ(raw, c.losses);
    EXPECT_EQ(fdi, c.losses);
    // What is written anyway is the dump with the change undone where it
    // can be and zeros where a sector is missing: never longer.
    Bytes dump;
    ASSERT_TRUE(formats::WriteRaw({changed}, &dump).ok());
    EXPECT_EQ(static_cast<int64_t>(dump.size()), formats::DumpSize(geometry));
  }
}

TEST(RawTest, AnN88BasicDiskIsADumpButNoFdi) {
  const disk::Disk mixed = d88test::GeneratedDisk({77, 2, 26, 1, true}, 9);
  EXPECT_TRUE(formats::LossesRaw(mixed).empty());
  const std::vector<formats::Loss> fdi = formats::LossesFdi(mixed);
  ASSERT_EQ(fdi.size(), 52u);  // every sector of track 0: its size and its density
  EXPECT_EQ(ToString(fdi[0]), "cylinder 0 head 0 R 1: size code 0 (the dump holds 256 bytes)");
  EXPECT_EQ(ToString(fdi[1]), "cylinder 0 head 0 R 1: FM (single density)");
}

// An FDI file of the header's fields.
Bytes Fdi(std::vector<uint32_t> fields, size_t data) {
  Bytes bytes(formats::kFdiHeaderSize + data, 0);
  for (size_t i = 0; i < fields.size(); ++i) d88::PutLE32(bytes.data() + i * 4, fields[i]);
  return bytes;
}

TEST(RawTest, AnFdiHeaderThatLiesIsRefusedOrNoFdi) {
  const uint32_t size = 1261568;
  const struct {
    const char* what;
    Bytes file;
    int recognised;
    const char* refusal;  // nullptr: read
  } cases[] = {
      {"a true header", Fdi({0, 0x90, 4096, size, 1024, 8, 2, 77}, size), 4, nullptr},
      {"a first field not 0", Fdi({1, 0x90, 4096, size, 1024, 8, 2, 77}, size), 0, nullptr},
      {"a data size not its geometry's", Fdi({0, 0x90, 4096, size - 1024, 1024, 8, 2, 77}, size), 0,
       "the FDI header's data size 1260544 is not its geometry's 1261568"},
      {"bytes after the data", Fdi({0, 0x90, 4096, size, 1024, 8, 2, 77}, size + 1), 4, nullptr},
      {"data past the end", Fdi({0, 0x90, 4096, size, 1024, 8, 2, 77}, size - 1), 3,
       "the FDI header says its data ends at 1265664, the file at 1265663"},
      {"a header size past the end", Fdi({0, 0x90, 0xFFFFFFF0, size, 1024, 8, 2, 77}, size), 3,
       "the FDI header says its data ends at 4296228848, the file at 1265664"},
      {"a sector size no disk has", Fdi({0, 0x90, 4096, size, 1000, 8, 2, 77}, size), 0,
       "the FDI header's geometry is none a disk has"},
      {"three heads", Fdi({0, 0x90, 4096, size, 1024, 8, 3, 77}, size), 0,
       "the FDI header's geometry is none a disk has"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88::MemorySource source(c.file.data(), c.file.size());
    EXPECT_EQ(formats::RecogniseFdi(source), c.recognised);
    std::vector<disk::Disk> disks;
    const sys::Status read = formats::ReadFdi(source, &disks);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(read.ok()) << read.message;
    } else {
      EXPECT_EQ(read.kind, sys::Status::Kind::kRefused);
      EXPECT_EQ(read.message, c.refusal);
      EXPECT_TRUE(disks.empty());
    }
  }
}

TEST(RawTest, ADumpOfADumpsSizeIsStillD88WhereItsHeaderSaysSo) {
  // A D88 file padded to a dump's size: its size field fits the file.
  Bytes d88(327680, 0);
  d88::PutLE32(d88.data() + 0x1C, 327680);
  d88::PutLE32(d88.data() + 0x20, 0x2B0);
  d88::MemorySource source(d88.data(), d88.size());
  EXPECT_EQ(formats::RecogniseRaw(source), 0);
  Bytes zeros(327680, 0);
  d88::MemorySource blank(zeros.data(), zeros.size());
  EXPECT_EQ(formats::RecogniseRaw(blank), 2);
  // A size field short of the 0x2B0 header is no D88 file's.
  Bytes small = zeros;
  d88::PutLE32(small.data() + 0x1C, 0x2A0);
  d88::MemorySource under(small.data(), small.size());
  EXPECT_EQ(formats::RecogniseRaw(under), 2);
  Bytes odd(327681, 0);
  d88::MemorySource other(odd.data(), odd.size());
  EXPECT_EQ(formats::RecogniseRaw(other), 0);
}

// A D88 file whose disk name begins with another format's signature, or
// whose size is a geometry's, is still the D88 file; a dump whose first
// sector holds D88-like bytes that no D88 file has, or another format's
// signature where the user gives its geometry, is still the dump.
TEST(RawTest, WhatLooksLikeAD88FileIsReadAsOneAndNothingElseIs) {
  disk::Disk named = d88test::GeneratedDisk({40, 2, 16, 1, false}, 21);
  named.name = "IMD 1.18";
  disk::Disk nfdNamed = named;
  nfdNamed.name = "T98FDDIMAGE.R0";
  // One sector of 64 bytes: 0x2B0 + 16 + 64 = 768 bytes, the size of a
  // dump of one track of six 128-byte sectors.
  disk::Disk small;
  small.tracks.resize(1);
  disk::Sector sector;
  sector.r = 1;
  sector.data.assign(64, 0x11);
  small.tracks[0].sectors.push_back(sector);
  const Geometry tiny = {1, 1, 6, 0, false};
  // A 2D dump whose first sector has a size field of 0x2A0 at 0x1C.
  disk::Disk dumped = d88test::GeneratedDisk({40, 2, 16, 1, false}, 22);
  std::fill(dumped.tracks[0].sectors[0].data.begin() + 0x1C,
            dumped.tracks[0].sectors[0].data.begin() + 0x24, 0);
  dumped.tracks[0].sectors[0].data[0x1C] = 0xA0;
  dumped.tracks[0].sectors[0].data[0x1D] = 0x02;
  Bytes dump;
  ASSERT_TRUE(formats::WriteRaw({dumped}, &dump).ok());
  // A dump of no known size whose first sector begins as IMD files do.
  const Geometry odd = {3, 2, 16, 1, false};
  disk::Disk imdLike = d88test::GeneratedDisk({3, 2, 16, 1, false}, 23);
  const std::string signature = "IMD 1.18: 31/12/2026 00:00:00\r\n\x1a";
  std::copy(signature.begin(), signature.end(), imdLike.tracks[0].sectors[0].data.begin());
  Bytes imdDump;
  ASSERT_TRUE(formats::WriteRaw({imdLike}, &imdDump).ok());
  // A dump of the given geometry whose first sector holds a D88 size field
  // that fits the file, but no chain of disks that fills it.
  disk::Disk d88Like = d88test::GeneratedDisk({3, 2, 16, 1, false}, 24);
  std::fill(d88Like.tracks[0].sectors[0].data.begin() + 0x1C,
            d88Like.tracks[0].sectors[0].data.begin() + 0x24, 0);
  d88Like.tracks[0].sectors[0].data[0x1D] = 0x10;  // 4,096 bytes, first track absent
  Bytes d88LikeDump;
  ASSERT_TRUE(formats::WriteRaw({d88Like}, &d88LikeDump).ok());
  const struct {
    const char* what;
    Bytes bytes;
    const Geometry* geometry;
    const char* format;
    disk::Disk disk;
  } cases[] = {
      {"a disk named as IMD files begin", D88Of({named}), nullptr, "D88", named},
      {"a disk named as NFD files begin", D88Of({nfdNamed}), nullptr, "D88", nfdNamed},
      {"a D88 file of a geometry's size", D88Of({small}), &tiny, "D88", small},
      {"a dump with a size field under the header", dump, nullptr, "raw", dumped},
      {"a dump of the given geometry that begins as IMD", imdDump, &odd, "raw", imdLike},
      {"a dump of the given geometry that begins as D88", d88LikeDump, &odd, "raw", d88Like},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string format;
    const std::vector<disk::Disk> read = ReadThroughTable(c.bytes, "a.bin", &format, c.geometry);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(read, std::vector<disk::Disk>{c.disk});
  }
}

}  // namespace
