// Runs the built d88info on synthetic containers, and d88cut beside it to see
// that what d88info says of every file is what d88cut writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "d88/format.h"
#include "disk/sector.h"
#include "disks/file_tables.h"
#include "sample/fat8_builder.h"
#include "sample/fbasic_builder.h"
#include "sample/hu_builder.h"
#include "testing/image_builder.h"
#include "testing/run_tool.h"
#include "tests/info_verdicts.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

const char kSystemSignature[] = "IPL:QWILTO :1.0";
const char kExciteSignature[] = "EXC:QWILTO :1.0";
const char kUserSignature[] = "USR:QWILTO :1.0";

// A path as d88info shows it: a backslash doubled, but on Windows, where it
// separates folders and is shown as it is.
std::string Shown(const fs::path& path) {
#ifdef _WIN32
  return path.string();
#else
  std::string shown;
  for (char c : path.string()) shown += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return shown;
#endif
}

// The lines, each with the platform's line end.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += Line(line);
  return text;
}

// `out` without its content digest lines, for the cases about what else is said.
std::string WithoutDigests(const std::string& out) {
  std::string kept;
  for (size_t at = 0; at < out.size();) {
    const size_t end = std::min(out.find('\n', at), out.size() - 1) + 1;
    const std::string line = out.substr(at, end - at);
    if (line.rfind("  content SHA-1: ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

// What d88info says of an intact disk's files: every one is whole.
std::vector<std::string> WholeFiles(const disks::CutEntry* table) {
  std::vector<std::string> lines;
  for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) {
    lines.push_back("  file " + std::string(entry->name) + ": whole, " +
                    std::to_string(entry->size) + " bytes");
  }
  return lines;
}

// The sample with some of its sectors changed.
Disk SampleSystemDisk() { return FormattedDisk(kSystemSignature, 1); }
Disk SampleExciteDisk() { return FormattedDisk(kExciteSignature, 2); }
// The first 0x120 bytes of an NFD r0 file: its signature, and no more than
// a header size.
Bytes NfdHeaderOnly() {
  Bytes bytes(0x120, 0);
  const std::string signature = "T98FDDIMAGE.R0";
  std::copy(signature.begin(), signature.end(), bytes.begin());
  return bytes;
}

Bytes Sample(const Disk& system, const Disk& excite) {
  return Concat({system.Build(), excite.Build()});
}

void EraseSector(Disk& disk, int track, int r) {
  std::vector<Sector>& records = disk.tracks[track];
  records.erase(
      std::find_if(records.begin(), records.end(), [r](const Sector& s) { return s.r == r; }));
}

class InfoTest : public ::testing::Test {
 protected:
  ToolResult Info(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"d88info"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(InfoPath(), argv, work.path());
  }
  ToolResult InfoOn(const Bytes& container, const std::vector<std::string>& options = {}) {
    WriteFile(image, container);
    std::vector<std::string> args = options;
    args.push_back(image.string());
    ToolResult result = Info(args);
    EXPECT_EQ(ReadFile(image), container) << "the image file was changed";
    EXPECT_TRUE(fs::is_empty(work.path())) << "d88info wrote a file";
    return result;
  }

  ScratchDir work;
  ScratchDir elsewhere;
  fs::path image = elsewhere.path() / "disks.d88";
};

TEST_F(InfoTest, ListsTheSample) {
  const ToolResult result = InfoOn(ReadFile(D88CUT_SAMPLE));
  const std::string size = std::to_string(SampleSystemDisk().Build().size());
  std::vector<std::string> expected = {
      Shown(image) + ": 2 images",
      "image 0: \"SYNTHETIC\", media 0x00 (2D), " + size + " bytes at offset 0",
      "  tracks: 114, each 26 sectors of 256 bytes",
      "  ID sector: \"IPL:QWILTO :1.0\", the system disk (Disk A)"};
  for (const std::string& line : WholeFiles(disks::kSystemDiskFiles)) expected.push_back(line);
  // The sample's digests stay as preservation lists would record them.
  expected.push_back(
      "  content SHA-1: c97cd34b8bfed230f830feaea2388f71ae61d0f8; raw dump SHA-1 "
      "a5e1f10184350e2a1629d3fac55864297dbd88b6, CRC-32 1c4215c0");
  expected.push_back("image 1: \"SYNTHETIC\", media 0x00 (2D), " + size + " bytes at offset " +
                     size);
  expected.push_back("  tracks: 114, each 26 sectors of 256 bytes");
  expected.push_back("  ID sector: \"EXC:QWILTO :1.0\", the Excite disk (Disk B)");
  for (const std::string& line : WholeFiles(disks::kExciteDiskFiles)) expected.push_back(line);
  expected.push_back(
      "  content SHA-1: d05eecc8e599363385dc8bb12bd3b8d2a7df7812; raw dump SHA-1 "
      "b14aa7932bb83f42dedb3029f69fd630acd6c132, CRC-32 5282565e");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, Lines(expected));
}

// A container and runs of lines that d88info must print for it.
struct Case {
  const char* what;
  Bytes container;
  std::vector<std::vector<std::string>> blocks;
};

std::vector<Case> DamagedContainers() {
  std::vector<Case> cases;
  {
    Disk excite = SampleExciteDisk();
    EraseSector(excite, 2, 1);
    cases.push_back({"the Excite disk's ID sector removed",
                     Sample(SampleSystemDisk(), excite),
                     {{"  tracks: 114, 113 of them 26 sectors of 256 bytes, 1 not",
                       "  track 2 (C 1 H 0): 25 sectors of 256 bytes",
                       "  ID sector: none, track 2 (C 1 H 0 R 1) missing"}}});
  }
  {
    // SASURAI2 runs from track 58, R 24: 3 + 26 + 9 sectors come before
    // track 60, R 10.
    Disk system = SampleSystemDisk();
    EraseSector(system, 60, 10);
    cases.push_back(
        {"a sector of SASURAI2 removed",
         Sample(system, SampleExciteDisk()),
         {{"  tracks: 114, 113 of them 26 sectors of 256 bytes, 1 not",
           "  track 60 (C 30 H 0): 25 sectors of 256 bytes"},
          {"  file SASURAI1: whole, 13312 bytes",
           "  file SASURAI2: short, 9728 of 29184 bytes, track 60 (C 30 H 0 R 10) missing",
           "  file SASURAI3: whole, 26880 bytes"}}});
  }
  {
    Disk system = SampleSystemDisk();
    EraseSector(system, 3, 1);
    system.tracks[5][4].data.resize(100);  // DATA's 10th sector
    cases.push_back({"PROG's first sector removed and one of DATA's short",
                     system.Build(),
                     {{"  file PROG: skipped, track 3 (C 1 H 1 R 1) missing",
                       "  file DATA: short, 2560 of 8192 bytes, track 5 (C 2 H 1 R 5) holds 100 "
                       "of 256 bytes"}}});
  }
  {
    Disk shortId = FormattedDisk(kUserSignature, 0, 3);
    shortId.tracks[2][0].data.resize(100);
    Disk noTrack = FormattedDisk(kUserSignature, 0, 3);
    noTrack.tracks[2].clear();
    cases.push_back({"an ID sector too short, and one on an absent track",
                     Concat({shortId.Build(), noTrack.Build()}),
                     {{"  tracks: 3, each 26 sectors of 256 bytes",
                       "  ID sector: none, track 2 (C 1 H 0 R 1) holds 100 of 256 bytes"},
                      {"  tracks: 2, each 26 sectors of 256 bytes",
                       "  ID sector: none, track 2 (C 1 H 0) is absent"}}});
  }
  {
    Disk system = SampleSystemDisk();
    EraseSector(system, 113, 1);
    const Bytes first = SampleSystemDisk().Build(), second = system.Build();
    cases.push_back({"the system disk twice, SASURAI15 missing from the second copy",
                     Concat({first, second}),
                     {{"  file SASURAI15: whole, 4864 bytes",
                       "image 1: \"SYNTHETIC\", media 0x00 (2D), " + std::to_string(second.size()) +
                           " bytes at offset " + std::to_string(first.size())},
                      {"  file SASURAI15: skipped, track 113 (C 56 H 1 R 1) missing"}}});
  }
  return cases;
}

TEST_F(InfoTest, SaysWhyADiskIsNotRecognisedAndWhichFilesAreDamaged) {
  std::vector<Case> cases = DamagedContainers();
  Disk named = FormattedDisk("AB\x01:QWILTO :1.0", 0, 3);
  named.name = "A\x1B[2J\x7F\x82\xA0";
  named.mediaType = 0x10;
  Disk user = FormattedDisk(kUserSignature, 0, 3);
  user.mediaType = 0x20;
  Disk odd = FormattedDisk(kUserSignature, 0, 6);
  odd.mediaType = 0x33;
  EraseSector(odd, 5, 5);
  odd.tracks[5].push_back(MakeSector(9, 9, 99, Bytes(512, 0), 2));
  const std::string oddSize = std::to_string(odd.Build().size());
  cases.push_back({"control bytes in the name and the signature, and the other media types",
                   Concat({named.Build(), user.Build(), odd.Build()}),
                   {{"image 0: \"A\\x1B[2J\\x7F\xE3\x81\x82\", media 0x10 (2DD), 21904 bytes at "
                     "offset 0",
                     "  tracks: 3, each 26 sectors of 256 bytes",
                     "  ID sector: \"AB\\x01:QWILTO :1.0\", no known disk",
                     "image 1: \"SYNTHETIC\", media 0x20 (2HD), 21904 bytes at offset 21904",
                     "  tracks: 3, each 26 sectors of 256 bytes",
                     "  ID sector: \"USR:QWILTO :1.0\", a user disk",
                     "image 2: \"SYNTHETIC\", media 0x33, " + oddSize + " bytes at offset 43808",
                     "  tracks: 6, 5 of them 26 sectors of 256 bytes, 1 not",
                     "  track 5 (C 2 H 1): 26 sectors of mixed sizes"}}});
  const std::vector<Bytes> many(65, user.Build());
  cases.push_back({"more than 64 images",
                   Concat(many),
                   {{Shown(image) + ": 64 images, more follow: only the first 64 are read"}}});
  std::vector<Bytes> bare(64, user.Build());
  bare.push_back(Bytes(d88::kHeaderSize, 0));
  cases.push_back({"64 images and a bare header",
                   Concat(bare),
                   {{Shown(image) + ": 64 images, more follow: only the first 64 are read"}}});
  {
    // Sizes up to 16 KiB are named in bytes, larger codes by number; on a
    // tie the layout of the first track counts as the common one.
    Disk sizes = FormattedDisk(kUserSignature, 0, 5);
    sizes.mediaType = 0xAB;
    for (Sector& record : sizes.tracks[0]) record.n = 7;
    for (Sector& record : sizes.tracks[1]) record.n = 7;
    for (Sector& record : sizes.tracks[4]) record.n = 8;
    cases.push_back({"size codes 7 and 8, a tie, and a media type in hex",
                     sizes.Build(),
                     {{"image 0: \"SYNTHETIC\", media 0xAB, " +
                       std::to_string(sizes.Build().size()) + " bytes at offset 0"},
                      {"  tracks: 5, 2 of them 26 sectors of 16384 bytes, 3 not",
                       "  tracks 2-3 (C 1 H 0 to C 1 H 1): 26 sectors of 256 bytes",
                       "  track 4 (C 2 H 0): 26 sectors of size code 8"}}});
  }
  cases.push_back(
      {"a file too short for an image", Bytes(687, 0), {{Shown(image) + ": no image"}}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolResult result = InfoOn(c.container);
    result.out = WithoutDigests(result.out);
    // Too short for a header is no D88 file.
    EXPECT_EQ(result.status, c.container.size() < d88::kHeaderSize ? 1 : 0);
    EXPECT_EQ(result.err, "");
    for (const auto& block : c.blocks) {
      EXPECT_NE(result.out.find(Lines(block)), std::string::npos) << "missing:\n"
                                                                  << Lines(block) << "in:\n"
                                                                  << result.out;
    }
  }
}

// A JSON string as d88info writes one: its text, quoted.
std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

TEST_F(InfoTest, SaysWhatIsWrongWithTheContainer) {
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  const Bytes system = SampleSystemDisk().Build();
  Bytes text;
  for (int i = 0; i < 200; ++i) {
    for (char c : std::string("hello world\n")) text.push_back(static_cast<uint8_t>(c));
  }
  Disk huge = SampleSystemDisk();
  huge.imageSize = 0x7FFFFFFFu;
  Disk zero = SampleSystemDisk();
  zero.imageSize = 0;
  Bytes cut = sample;
  cut.resize(1000000);
  Bytes trailing = sample;
  trailing.resize(sample.size() + 100, 0);
  Disk table = SampleSystemDisk();
  table.trackOffset[5] = 100;
  table.trackOffset[7] = static_cast<uint32_t>(system.size() + 1);
  table.trackOffset[9] = d88::ReadLE32(system.data() + 0x20 + 4 * 2);  // track 2's
  Disk records = SampleSystemDisk();
  records.tracks[4][3].count = 25;
  records.tracks[4][4].data.resize(100);
  Disk locked = SampleSystemDisk();
  locked.writeProtect = 0x10;
  // Record 3 of track 4 says its track holds 3: the walk ends there.
  Disk ending = SampleSystemDisk();
  ending.tracks[4][2].count = 3;
  Disk twoOdd = SampleSystemDisk();
  twoOdd.tracks[4][4].data.resize(100);
  twoOdd.tracks[4][9].data.resize(50);
  // Every track a walk of the same 300 records: no disk, and a digest of it
  // would read them 164 times.
  Disk shared;
  for (int r = 0; r < 300; ++r) {
    shared.tracks[0].push_back(MakeSector(0, 0, static_cast<uint8_t>(r), {}, 0));
  }
  for (int track = 1; track < 164; ++track) shared.trackOffset[track] = 0x2B0;
  Disk topBit = SampleSystemDisk();
  topBit.trackOffset[6] = 0x80000100u;
  const Bytes beforeId =
      Bytes(system.begin(), system.begin() + d88::ReadLE32(system.data() + 0x28));
  const Bytes headerOnly = Bytes(system.begin(), system.begin() + d88::kHeaderSize);

  const std::string notD88 = "not a D88 file: ";
  const struct {
    const char* what;
    Bytes container;
    std::vector<std::string> problems;  // file-level ones start with no blank
    std::vector<std::string> absent;    // lines that must not be there
    int status = 0;
  } cases[] = {
      {"a text file",
       text,
       {"problem: not a D88 file: the size field of its first 688 bytes reaches past the end of "
        "the file, and their track table points nowhere"},
       {"image 0:"},
       1},
      {"an empty file",
       {},
       {"problem: not a D88 file: 0 bytes, too few for an image header"},
       {},
       1},
      {"the first 100 bytes of an image",
       Bytes(sample.begin(), sample.begin() + 100),
       {"problem: not a D88 file: 100 bytes, too few for an image header"},
       {},
       1},
      {"an NFD header alone",
       NfdHeaderOnly(),
       {"problem: not an NFD file: NFD: header size 0x00 is less than the 0x10A10 its fixed part "
        "takes"},
       {},
       1},
      {"an image cut before its ID sector",
       beforeId,
       {"  ID sector: none, track 2 (C 1 H 0 R 1) missing"},
       {notD88}},
      {"a file that holds only a header",
       headerOnly,
       {"  ID sector: none, track 2 (C 1 H 0 R 1) missing"},
       {notD88}},
      {"records whose count ends the walk",
       ending.Build(),
       {"  problem: track 4 (C 2 H 0): its records disagree about the number of sectors (26 and "
        "3)"},
       {}},
      {"two records of the wrong size: the first is named",
       twoOdd.Build(),
       {"  problem: track 4 (C 2 H 0): 2 records hold other than 128 << N bytes, the first C 2 H 0 "
        "R 5 N 1 with 100"},
       {}},
      {"tracks that share their records",
       shared.Build(),
       {"  problem: its tracks' records and data take more than the 5488 bytes it has in the file "
        "(track 14 walks records of another track or image): no content digest",
        "  content SHA-1: none"},
       {}},
      {"a track offset with its top bit set",
       topBit.Build(),
       {"  problem: track 6 (C 3 H 0): its offset 2147483904 lies past the end of the image"},
       {"track 6 (C 3 H 0): its offset 2147483904 points into the image header"}},
      {"a size field of 0x7FFFFFFF",
       Concat({huge.Build(), FormattedDisk(kExciteSignature).Build()}),
       {"  problem: it reaches past the end of the file: " +
        std::to_string(0x7FFFFFFF - 2 * system.size()) + " bytes are missing"},
       {}},
      {"a size field of 0",
       zero.Build(),
       {"  problem: its size field is 0: the same image stands again in every entry after it"},
       {"image 1:"}},
      {"a file cut at 1,000,000 bytes",
       cut,
       {"  problem: it reaches past the end of the file: " +
            std::to_string(sample.size() - 1000000) + " bytes are missing",
        "  tracks 28-113 (C 14 H 0 to C 56 H 1): no records"},
       {"after the last image"}},
      {"bytes after the last image",
       trailing,
       {"problem: 100 bytes after the last image are no image: too few for a header"},
       {}},
      {"a track table that points into the header, past the image and twice to one track",
       table.Build(),
       {"  problem: track 5 (C 2 H 1): its offset 100 points into the image header",
        "  problem: track 7 (C 3 H 1): its offset " + std::to_string(system.size() + 1) +
            " lies past the end of the image",
        "  problem: track 9 (C 4 H 1): its records start where those of track 2 (C 1 H 0) do"},
       {}},
      {"records that disagree about their count, and one of the wrong size",
       records.Build(),
       {"  problem: track 4 (C 2 H 0): its records disagree about the number of sectors (26 and "
        "25)",
        "  problem: track 4 (C 2 H 0): 1 record holds other than 128 << N bytes, the first C 2 H 0 "
        "R 5 N 1 with 100"},
       {}},
      {"a write-protected disk",
       locked.Build(),
       {"image 0: \"SYNTHETIC\", media 0x00 (2D), " + std::to_string(system.size()) +
        " bytes at offset 0, write-protected"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult result = InfoOn(c.container);
    EXPECT_EQ(result.status, c.status) << "1 exactly for a file that is no D88 file";
    EXPECT_EQ(result.err, "");
    for (const std::string& line : c.problems) {
      EXPECT_NE(result.out.find(Line(line)), std::string::npos) << line << "\nin:\n" << result.out;
    }
    for (const std::string& line : c.absent) {
      EXPECT_EQ(result.out.find(line), std::string::npos) << line << "\nin:\n" << result.out;
    }
    // The JSON says the same: each problem among its problems.
    const ToolResult json = InfoOn(c.container, {"--json"});
    EXPECT_EQ(json.status, c.status);
    for (const std::string& line : c.problems) {
      const size_t colon = line.find("problem: ");
      if (colon == std::string::npos) continue;
      EXPECT_NE(json.out.find(JsonString(line.substr(colon + 9))), std::string::npos)
          << line << "\nin:\n"
          << json.out;
    }
  }
}

TEST_F(InfoTest, SaysWhichSectorsTheImageFlags) {
  // PROG runs over track 3 (R 1..26) and track 4 (R 1..19); DATA from track
  // 4, R 21; the flags go on PROG's sectors of track 3 unless said otherwise.
  const auto flagged = [](std::vector<int> rs, uint8_t status, uint8_t deleted = 0,
                          uint8_t density = 0, int track = 3) {
    Disk disk = SampleSystemDisk();
    for (int r : rs) {
      Sector& sector = disk.tracks[track][static_cast<size_t>(r - 1)];
      sector.status = status;
      sector.deleted = deleted;
      sector.density = density;
    }
    return disk;
  };
  const std::string prog = "  file PROG: whole, 11520 bytes";
  Disk shortData = flagged({21, 22}, 0xB0, 0, 0, 4);
  shortData.tracks[5].erase(shortData.tracks[5].begin() + 4);
  const struct {
    const char* what;
    Disk disk;
    std::vector<std::string> lines;
  } cases[] = {
      {"a data CRC error",
       flagged({5, 6, 7}, 0xB0),
       {prog + ", 3 sectors flagged: track 3 (C 1 H 1) R5-7 data CRC error",
        "  track 3 (C 1 H 1): 26 sectors of 256 bytes, 3 flagged"}},
      {"an ID CRC error",
       flagged({1}, 0xA0),
       {prog + ", 1 sector flagged: track 3 (C 1 H 1) R1 ID CRC error"}},
      {"no address mark",
       flagged({2}, 0xE0),
       {prog + ", 1 sector flagged: track 3 (C 1 H 1) R2 no address mark"}},
      {"no data mark",
       flagged({2, 4}, 0xF0),
       {prog + ", 2 sectors flagged: track 3 (C 1 H 1) R2 no data mark; track 3 (C 1 H 1) R4 no "
               "data mark"}},
      {"a status of its own",
       flagged({26}, 0x42),
       {prog + ", 1 sector flagged: track 3 (C 1 H 1) R26 status 0x42"}},
      {"deleted data",
       flagged({2}, 0x00, 0x10, 0, 4),
       {prog + ", 1 sector flagged: track 4 (C 2 H 0) R2 deleted data"}},
      {"both",
       flagged({3}, 0xB0, 0x10),
       {prog + ", 1 sector flagged: track 3 (C 1 H 1) R3 data CRC error, deleted data"}},
      {"single density is no fault", flagged({3}, 0x00, 0x00, 0x40), {prog}},
      {"a short file",
       shortData,
       {"  file DATA: short, 2560 of 8192 bytes, track 5 (C 2 H 1 R 5) missing, 2 sectors "
        "flagged: track 4 (C 2 H 0) R21-22 data CRC error"}},
      {"neighbours with different flags are no range",
       [&] {
         Disk disk = flagged({5}, 0xB0);
         disk.tracks[3][5].status = 0xF0;
         return disk;
       }(),
       {prog + ", 2 sectors flagged: track 3 (C 1 H 1) R5 data CRC error; track 3 (C 1 H 1) R6 "
               "no data mark"}},
      {"the ID sector's own flag",
       flagged({1}, 0xB0, 0, 0, 2),
       {"  ID sector: \"IPL:QWILTO :1.0\", the system disk (Disk A), flagged data CRC error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult result = InfoOn(c.disk.Build());
    EXPECT_EQ(result.status, 0);
    for (const std::string& line : c.lines) {
      EXPECT_NE(result.out.find(Line(line)), std::string::npos) << line << "\nin:\n" << result.out;
    }
  }
}

TEST_F(InfoTest, NoInputMakesTheOutputGrowPastABound) {
  // Every track of the image starts at one track of 65,535 records of
  // different identifiers, no data each.
  Disk chain;
  for (int i = 0; i < disk::kMaxRecordsPerTrack; ++i) {
    Sector s = MakeSector(static_cast<uint8_t>(i >> 8), 0, static_cast<uint8_t>(i), {},
                          static_cast<uint8_t>(i % 7));
    s.count = 0;
    chain.tracks[0].push_back(s);
  }
  for (int t = 1; t < 164; ++t) chain.trackOffset[t] = d88::kHeaderSize;
  // 64 headers whose tracks all lead to one block of 256 records after them:
  // each image's tracks start at the next header, whose name reads as a
  // record whose data runs up to the block.
  std::vector<Bytes> headers;
  Disk block;
  for (int r = 0; r < 256; ++r)
    block.tracks[0].push_back(MakeSector(0, 0, static_cast<uint8_t>(r), {}));
  const Bytes blockImage = block.Build();
  const Bytes records = Bytes(blockImage.begin() + d88::kHeaderSize, blockImage.end());
  const int64_t blockStart = 64 * d88::kHeaderSize;
  for (int k = 0; k < 64; ++k) {
    Disk header;
    header.imageSize = d88::kHeaderSize;
    for (auto& entry : header.trackOffset) entry = d88::kHeaderSize;
    if (k > 0) {
      const auto jump = static_cast<uint32_t>(blockStart - int64_t{k} * d88::kHeaderSize -
                                              d88::kSectorHeaderSize);
      header.name = std::string("\xFF\xFF\xFF\xFF\x01\x01", 6) + std::string(8, '\x01') +
                    std::string{static_cast<char>(jump & 0xFF), static_cast<char>(jump >> 8)};
    }
    const Bytes built = header.Build();
    headers.emplace_back(built.begin(), built.begin() + d88::kHeaderSize);
  }
  headers.push_back(records);
  const struct {
    const char* what;
    Bytes container;
  } cases[] = {{"one track of 65,535 records under every track", chain.Build()},
               {"64 headers over one block of records", Concat(headers)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t bound = 64 * c.container.size() + (64 << 10);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--tracks"}, {"--tracks", "--json"}, {"--json"}}) {
      const ToolResult result = InfoOn(c.container, options);
      EXPECT_EQ(result.status, 0);
      EXPECT_LE(result.out.size(), bound)
          << "bytes of output with " << options.size() << " options";
    }
  }
  const ToolResult listed = InfoOn(Concat(headers), {"--tracks"});
  EXPECT_NE(listed.out.find(Line("  track 1 (C 0 H 1): 256 sectors of mixed sizes, 1 flagged: as "
                                 "track 0 (C 0 H 0) of image 0")),
            std::string::npos)
      << listed.out.substr(0, 2000);
  const ToolResult json = InfoOn(Concat(headers), {"--tracks", "--json"});
  EXPECT_NE(json.out.find("\"same_as\":{\"image\":0,\"track\":0}"), std::string::npos);
}

TEST_F(InfoTest, TheJsonSaysTheValuesTheImageHolds) {
  // A name with a quote, a backslash and a control byte; track 0 of size
  // code 0; write-protected; PROG's R5 deleted with a normal status, R6 a
  // CRC error and not deleted.
  Disk disk = FormattedDisk(kSystemSignature, 1);
  disk.name = std::string(
      "a\"b\\c\x01"
      "d",
      7);
  disk.writeProtect = 0x10;
  for (Sector& record : disk.tracks[0]) {
    record.n = 0;
    record.data.resize(128);
  }
  disk.tracks[3][4].deleted = 0x10;
  disk.tracks[3][5].status = disk::kStatusDataCrcError;
  Disk noId = FormattedDisk(kSystemSignature, 1);
  noId.tracks[2][0].data.resize(100);  // the ID sector too short to read
  Disk unknown = FormattedDisk("XYZ:QWILTO :1.0", 1, 3);
  const struct {
    const char* what;
    Bytes container;
    std::vector<std::string> values;  // each must stand in the document
  } cases[] = {
      {"escapes, a size code of 0, write protection and the flags",
       disk.Build(),
       {"\"name\":\"a\\\"b\\\\\\\\c\\\\x01d\"", "\"name_hex\":\"6122625c630164\"",
        "\"track\":0,\"cylinder\":0,\"head\":0,\"records\":26,\"size_code\":0,",
        "\"write_protected\":true",
        "\"sector\":5,\"where\":\"track 3 (C 1 H 1 R 5)\",\"status\":0,\"deleted\":true",
        "\"sector\":6,\"where\":\"track 3 (C 1 H 1 R 6)\",\"status\":176,\"deleted\":false",
        "\"disk\":\"system\""}},
      {"an ID sector that cannot be read",
       noId.Build(),
       {"\"disk\":\"none\"", "\"write_protected\":false",
        "\"stop\":{\"track\":2,\"cylinder\":1,\"head\":0,\"sector\":1,\"where\":\"track 2 (C 1 H 0 "
        "R 1)\",\"held\":100}"}},
      {"a signature that is no known disk's", unknown.Build(), {"\"disk\":\"unknown\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult result = InfoOn(c.container, {"--json"});
    EXPECT_EQ(result.status, 0);
    for (const std::string& value : c.values) {
      EXPECT_NE(result.out.find(value), std::string::npos) << value << "\nin:\n" << result.out;
    }
  }
}

TEST_F(InfoTest, ListsTheRecordsOfEveryTrack) {
  Disk disk = FormattedDisk(kUserSignature, 0, 6);
  EraseSector(disk, 5, 5);
  disk.tracks[5].push_back(MakeSector(9, 9, 99, Bytes(512, 0), 2));
  std::reverse(disk.tracks[4].begin(), disk.tracks[4].end());
  disk.tracks[3].clear();
  const ToolResult result = InfoOn(disk.Build(), {"--tracks"});
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> tracks = {"  tracks: 5, 4 of them 26 sectors of 256 bytes, 1 not"};
  for (int t : {0, 1, 2}) {
    const std::string c = std::to_string(t >> 1), h = std::to_string(t & 1);
    tracks.push_back("  track " + std::to_string(t) + " (C " + c + " H " + h +
                     "): 26 sectors of 256 bytes: C" + c + " H" + h + " R1-26 N1");
  }
  std::string reversed = "  track 4 (C 2 H 0): 26 sectors of 256 bytes: ";
  for (int r = 26; r >= 1; --r) {
    reversed += "C2 H0 R" + std::to_string(r) + " N1" + (r > 1 ? ", " : "");
  }
  tracks.push_back("  track 3 (C 1 H 1): absent");
  tracks.push_back(reversed);
  tracks.push_back(
      "  track 5 (C 2 H 1): 26 sectors of mixed sizes: C2 H1 R1-4 N1, C2 H1 R6-26 N1, C9 H9 R99 "
      "N2");
  EXPECT_NE(result.out.find(Lines(tracks)), std::string::npos) << result.out;
}

TEST_F(InfoTest, TheJsonListsAtMost256RecordsATrackAndNamesWhatRepeats) {
  // Image 1's track 4 starts where its track 3 does; image 1's track 0 has
  // 300 records, of which 256 are listed.
  Disk crowded = FormattedDisk(kUserSignature, 1, 5);
  crowded.tracks[0].clear();
  for (int i = 0; i < 300; ++i) {
    crowded.tracks[0].push_back(MakeSector(0, 0, static_cast<uint8_t>(i % 256), Bytes(256, 1)));
  }
  Bytes second = crowded.Build();
  const uint32_t track3 = d88::ReadLE32(second.data() + 0x20 + 4 * 3);
  for (int i = 0; i < 4; ++i) second[0x20 + 4 * 4 + i] = static_cast<uint8_t>(track3 >> (8 * i));
  const Bytes container = Concat({FormattedDisk(kUserSignature, 0, 5).Build(), second});
  const ToolResult result = InfoOn(container, {"--json", "--tracks"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string& json = result.out;
  EXPECT_NE(json.find("\"records\":300,"), std::string::npos);
  EXPECT_NE(json.find("\"more_ids\":44}"), std::string::npos) << "not 256 of the 300 listed";
  EXPECT_NE(json.find("\"same_as\":{\"image\":1,\"track\":3}"), std::string::npos) << json;
  // The same file twice is listed twice alike: what repeats is told within
  // a file, never across two.
  WriteFile(work.path() / "again.d88", container);
  const ToolResult twice =
      Info({"--json", "--tracks", image.string(), (work.path() / "again.d88").string()});
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(twice.out.find("\"same_as\":{\"image\":0,\"track\":0}"), std::string::npos)
      << "a track of the second file is said to repeat one of the first";
}

TEST_F(InfoTest, AFileThatCannotBeOpenedIsNamedAndTheOthersListed) {
  WriteFile(image, FormattedDisk(kUserSignature, 0, 3).Build());
  const fs::path missing = elsewhere.path() / "missing.d88";
  fs::create_directory(elsewhere.path() / "folder.d88");
  const ToolResult result = Info({image.string(), missing.string(),
                                  (elsewhere.path() / "folder.d88").string(), image.string()});
  EXPECT_EQ(result.status, 1);
  const std::string listing = Line(Shown(image) + ": 1 image");
  ASSERT_NE(result.out.find(listing), std::string::npos);
  EXPECT_NE(result.out.find(listing, result.out.find(listing) + 1), std::string::npos)
      << "the file after the failures is listed too";
  EXPECT_EQ(result.err, Line("d88info: " + Shown(missing) + ": " + std::strerror(ENOENT)) +
                            Line("d88info: " + Shown(elsewhere.path() / "folder.d88") + ": " +
                                 std::strerror(EISDIR)));
}

TEST_F(InfoTest, CommandLine) {
  const std::string usage = Line("Usage: d88info [--tracks] [--json] [--] FILE...");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{}, 1, "", usage},
      {{"--tracks"}, 1, "", usage},
      {{"--bogus", "x.d88"}, 1, "", Line("d88info: unknown option --bogus") + usage},
      {{"--version"},
       0,
       Line(std::string("d88info ") + D88CUT_VERSION) +
           Line("Copyright (c) 2026 the d88cut authors") + Line("License: MIT"),
       ""},
      {{"-"}, 1, "", Line("d88info: -: " + std::string(std::strerror(ENOENT)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
    const ToolResult result = Info(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
  const ToolResult help = Info({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
  // After "--" every argument is a file.
  const ToolResult dashed = Info({"--", "--tracks"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_EQ(dashed.err, Line("d88info: --tracks: " + std::string(std::strerror(ENOENT))));
}

// What d88info's JSON says d88cut writes, read by Python's json module: the
// bytes of each file that is not skipped, in order, as verdicts.
std::vector<FileVerdict> JsonVerdicts(const std::string& json, const fs::path& dir) {
  WriteFile(dir / "info.json", Bytes(json.begin(), json.end()));
  const char* script =
      "import json, sys\n"
      "for image in json.load(open(sys.argv[1], encoding='utf-8'))['files'][0]['images']:\n"
      "    for f in image['files']:\n"
      "        print(f['name'], f['verdict'] != 'skipped', f['bytes'])\n";
  const ToolResult python =
      RunProgram("python3", {"python3", "-c", script, (dir / "info.json").string()}, dir);
  EXPECT_EQ(python.status, 0) << python.err;
  std::vector<FileVerdict> verdicts;
  std::istringstream lines(python.out);
  for (std::string name, written; lines >> name >> written;) {
    FileVerdict verdict;
    verdict.name = name;
    verdict.written = written == "True";
    lines >> verdict.bytes;
    verdicts.push_back(verdict);
  }
  return verdicts;
}

TEST_F(InfoTest, SaysOfEveryFileWhatD88cutWrites) {
  const bool havePython =
      RunProgram("python3", {"python3", "-c", "import json"}, work.path()).status == 0;
  std::vector<Case> cases = DamagedContainers();
  cases.push_back({"the sample", ReadFile(D88CUT_SAMPLE), {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir cut;
    WriteFile(image, c.container);
    ASSERT_EQ(RunTool({"d88cut", image.string()}, cut.path()).status, 0);
    std::vector<std::pair<std::string, std::map<std::string, int64_t>>> said = {
        {"text", FinalSizes(ParseVerdicts(InfoOn(c.container).out))}};
    if (havePython) {
      ScratchDir scratch;
      said.emplace_back(
          "JSON", FinalSizes(JsonVerdicts(InfoOn(c.container, {"--json"}).out, scratch.path())));
    }
    for (const auto& [form, sizes] : said) {
      SCOPED_TRACE(form);
      for (const disks::CutEntry* table : {disks::kSystemDiskFiles, disks::kExciteDiskFiles}) {
        for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) {
          const fs::path file = cut.path() / entry->name;
          const auto size = sizes.find(entry->name);
          ASSERT_EQ(fs::exists(file), size != sizes.end()) << entry->name;
          if (size != sizes.end()) {
            EXPECT_EQ(static_cast<int64_t>(fs::file_size(file)), size->second) << entry->name;
          }
        }
      }
    }
  }
}

TEST_F(InfoTest, ControlBytesInAFileNameAreEscaped) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names hold no control characters";
#endif
  WriteFile(work.path() / "a\x1B]0;b\x07.d88", FormattedDisk(kUserSignature, 0, 3).Build());
  const ToolResult result = Info({"a\x1B]0;b\x07.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind(Line("a\\x1B]0;b\\x07.d88: 1 image"), 0), 0u) << result.out;
}

TEST_F(InfoTest, ALostOutputIsReportedAndFails) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/full here";
#endif
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  const ToolResult result = RunProgram(
      "sh", {"sh", "-c", "\"$0\" \"$1\" > /dev/full", InfoPath().string(), image.string()},
      work.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, Line("d88info: standard output: " + std::string(std::strerror(ENOSPC))));
}

TEST_F(InfoTest, AReadThatKeepsFailingIsReportedAndFails) {
#ifdef _WIN32
  GTEST_SKIP() << "strace injects faults into Linux processes only";
#endif
  if (!HaveStrace(work.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  // The third read of the image and both attempts after it fail: while the
  // first image is listed.
  const ToolResult result = RunProgram("strace",
                                       Traced({"-P", image.string(), "-e", "trace=pread64", "-e",
                                               "inject=pread64:error=EIO:when=3..5"},
                                              {InfoPath().string(), image.string()}),
                                       work.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, Line("d88info: " + Shown(image) + ": " + std::strerror(EIO)));
}

TEST_F(InfoTest, ImageNamesInAnyScriptOpen) {
  EXPECT_EQ(CodePageMismatch(), "");
  for (const std::string name : {"ディスク.d88", "Диск.d88"}) {
    SCOPED_TRACE(name);
    WriteFile(work.path() / fs::path(std::u8string(name.begin(), name.end())),
              FormattedDisk(kUserSignature, 0, 3).Build());
    const ToolResult result = Info({name});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind(Line(name + ": 1 image"), 0), 0u) << result.out;
  }
}

TEST_F(InfoTest, NamesTheLayoutOfADiskBasicDiskAndOfNoOther) {
  const Bytes fat8 = d88sample::Fat8Sample();
  ToolResult result = InfoOn(Concat({fat8, ReadFile(D88CUT_SAMPLE)}));
  EXPECT_EQ(result.status, 0) << result.err;
  std::erase(result.out, '\r');
  EXPECT_NE(result.out.find("\n  FAT8: a PC-8801 2D disk BASIC disk, 4 files (d88fs lists them)\n"
                            "  content SHA-1: "),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("FAT8", result.out.find("image 1:")), std::string::npos);
  // Every file system's line, with its article.
  const struct {
    Bytes disk;
    const char* line;
  } others[] = {
      {d88sample::HuSampleDisk().Build(),
       "\n  Hu-BASIC: a Sharp X1 2D Hu-BASIC disk, 5 files (d88fs lists them)\n"},
      {d88sample::FbasicSample(),
       "\n  F-BASIC: an FM-7 2D F-BASIC disk, 4 files (d88fs lists them)\n"},
  };
  for (const auto& other : others) {
    ToolResult each = InfoOn(other.disk);
    std::erase(each.out, '\r');
    EXPECT_NE(each.out.find(other.line), std::string::npos) << each.out;
  }
  // The sample's ID sector lies in README's data; a disk of no files has
  // none of its files there.
  EXPECT_NE(result.out.find(", no known disk (it lies in the data of README, a file of the FAT8 "
                            "disk)\n"),
            std::string::npos)
      << result.out;
  result = InfoOn(fat8, {"--json"});
  EXPECT_NE(result.out.find(
                ",\"fat8\":{\"layout\":\"PC-8801 2D\",\"files\":4,\"id_sector_in\":\"README\"}}"),
            std::string::npos)
      << result.out;
  const Bytes empty = d88sample::Fat8Disk(fat8::kLayouts[2], {}).Build();
  result = InfoOn(empty);
  std::erase(result.out, '\r');
  EXPECT_NE(result.out.find(", no known disk\n  FAT8: a PC-8801 2D disk BASIC disk, 0 files"),
            std::string::npos)
      << result.out;
  result = InfoOn(empty, {"--json"});
  EXPECT_NE(result.out.find("\"files\":0,\"id_sector_in\":null}"), std::string::npos) << result.out;
  result = InfoOn(ReadFile(D88CUT_SAMPLE), {"--json"});
  EXPECT_EQ(result.out.find("fat8"), std::string::npos);
}

}  // namespace
}  // namespace d88test
