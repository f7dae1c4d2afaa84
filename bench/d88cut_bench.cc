// What a run of d88cut costs and how it grows: whole runs in process, single
// runs of sectors, and the slowest container that the walk bound leaves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "d88cut/run.h"
#include "d88fs/run.h"
#include "d88info/run.h"
#include "disks/file_tables.h"
#include "disks/known_disks.h"
#include "disks/outcome.h"
#include "disks/reading.h"
#include "disks/signatures.h"
#include "sample/fat12_builder.h"
#include "sample/fat8_builder.h"
#include "sample/fbasic_builder.h"
#include "sample/hu_builder.h"
#include "sys/file.h"
#include "testing/image_builder.h"
#include "testing/run_tool.h"

namespace {

namespace fs = std::filesystem;
using namespace d88test;

using disks::kExciteDiskSignature;
using disks::kSystemDiskSignature;

// The bytes of cut output that a disk of `table` gives.
int64_t TableBytes(const disks::CutEntry* table) {
  int64_t bytes = 0;
  for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) bytes += entry->size;
  return bytes;
}
const int64_t kSystemDiskBytes = TableBytes(disks::kSystemDiskFiles);
const int64_t kExciteDiskBytes = TableBytes(disks::kExciteDiskFiles);

// The walk passes the next header, the ID sector, the chain and then a block
// of 114 tracks of 26 sectors, whose last sector is then the last record walked.
constexpr int kLongestChainThatIsCut = disk::kMaxRecordsPerTrack - 2 - kFormattedTracks * 26;

// The benchmarks' containers, written once into one scratch directory.
ScratchDir& Scratch() {
  static ScratchDir* const dir = new ScratchDir;
  return *dir;
}

fs::path Container(const std::string& name, const std::vector<Bytes>& images) {
  const fs::path path = Scratch().path() / name;
  if (!fs::exists(path)) WriteFile(path, Concat(images));
  return path;
}

// Runs a command in process on `image` (after `verb`, where given), with its
// output sent to /dev/null, in a directory of its own.
void WholeRun(benchmark::State& state, const fs::path& image, int64_t bytesPerRun,
              int (*run)(int, char**) = d88cut::Run, const char* verb = nullptr) {
  ScratchDir work;
  const fs::path previous = fs::current_path();
  fs::current_path(work.path());
  std::fflush(stdout);
  const int savedOut = dup(1), savedErr = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  std::string imageArg = image.string();
  char program[] = "d88cut";
  std::string verbArg = verb != nullptr ? verb : "";
  std::vector<char*> argv = {program};
  if (verb != nullptr) argv.push_back(verbArg.data());
  argv.push_back(imageArg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;
  for (auto _ : state) benchmark::DoNotOptimize(run(argc, argv.data()));
  std::fflush(stdout);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(null);
  close(savedOut);
  close(savedErr);
  fs::current_path(previous);
  state.SetBytesProcessed(state.iterations() * bytesPerRun);
}

void BM_WholeRunSample(benchmark::State& state) {
  const fs::path image = Container("sample.d88", {FormattedDisk(kSystemDiskSignature, 1).Build(),
                                                  FormattedDisk(kExciteDiskSignature, 2).Build()});
  WholeRun(state, image, kSystemDiskBytes + kExciteDiskBytes);
}
BENCHMARK(BM_WholeRunSample)->Unit(benchmark::kMillisecond);

// 32 system disks and 32 Excite disks, one after the other.
fs::path SixtyFourDisks() {
  const Bytes system = FormattedDisk(kSystemDiskSignature, 1).Build();
  const Bytes excite = FormattedDisk(kExciteDiskSignature, 2).Build();
  std::vector<Bytes> disks;
  for (int i = 0; i < 32; ++i) {
    disks.push_back(system);
    disks.push_back(excite);
  }
  return Container("64disks.d88", disks);
}

void BM_WholeRun64Disks(benchmark::State& state) {
  WholeRun(state, SixtyFourDisks(), 32 * (kSystemDiskBytes + kExciteDiskBytes));
}
BENCHMARK(BM_WholeRun64Disks)->Unit(benchmark::kMillisecond);

// d88info reads the same sectors, and every track's identifiers, but writes
// no file.
void BM_InfoRun64Disks(benchmark::State& state) {
  WholeRun(state, SixtyFourDisks(), 32 * (kSystemDiskBytes + kExciteDiskBytes), d88info::Run);
}
BENCHMARK(BM_InfoRun64Disks)->Unit(benchmark::kMillisecond);

// Reads `total` bytes from (track, r) of `image` over and over.
void ReadRun(benchmark::State& state, const fs::path& image, int track, int r, int total) {
  auto reader = std::make_unique<d88::D88Image>();  // it holds its window and memo
  if (!reader->Open(image.string().c_str()) || !reader->SelectDisk(0)) {
    state.SkipWithError("cannot open the image");
    return;
  }
  reader->SetSectorRange(1, 26);
  std::vector<unsigned char> buffer(static_cast<size_t>(total));
  for (auto _ : state) {
    const int32_t got =
        reader->ReadSectors(track, track >> 1, track & 1, r, 1, buffer.data(), total);
    if (got != total) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * total);
}

void BM_ReadSectorsLongestFile(benchmark::State& state) {
  const fs::path image = Container("system.d88", {FormattedDisk(kSystemDiskSignature, 1).Build()});
  ReadRun(state, image, 58, 24, 29184);  // SASURAI2
}
BENCHMARK(BM_ReadSectorsLongestFile)->Unit(benchmark::kMicrosecond);

void BM_ReadSectorsReversedTrack(benchmark::State& state) {
  Disk disk = FormattedDisk(kSystemDiskSignature, 1, 4);
  std::reverse(disk.tracks[3].begin(), disk.tracks[3].end());
  ReadRun(state, Container("reversed.d88", {disk.Build()}), 3, 1, 26 * 256);
}
BENCHMARK(BM_ReadSectorsReversedTrack)->Unit(benchmark::kMicrosecond);

// The bytes of `records` as they stand on a track.
Bytes Records(std::vector<Sector> records) {
  Disk disk;
  disk.tracks[0] = std::move(records);
  const Bytes image = disk.Build();
  return Bytes(image.begin() + d88::kHeaderSize, image.end());
}

// The slowest containers there are: `images` system disks whose every track
// walks one chain of `chain` records, each with `dataSize` bytes of data that
// no walk wants, before the sector it wants. The headers stand back to back,
// each image 688 bytes long with every track at offset 688: the next image's
// header, whose name reads as a record whose data runs up to the chain. The
// ID sector comes before the chain, so every disk is recognised; every sector
// of its files lies in a block of tracks 0..113 after the chain. Under the
// walk bound every file is cut and each track's walk reads nearly 65,535
// records; beyond it every file's first sector is out of reach and each cut
// gives up after 65,535. The file is written sparse: the data is never written.
void WriteChainContainer(const fs::path& path, int images, int64_t chain, int dataSize) {
  const int64_t chainStart = int64_t{images} * d88::kHeaderSize;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (int k = 0; k < images; ++k) {
    Disk header;
    for (auto& offset : header.trackOffset) offset = d88::kHeaderSize;
    header.imageSize = d88::kHeaderSize;
    if (k > 0) {
      // Read as a record of the previous image: no match, a count that never
      // ends the walk, and data up to the chain.
      const auto jump = static_cast<uint32_t>(chainStart - int64_t{k} * d88::kHeaderSize -
                                              d88::kSectorHeaderSize);
      header.name = std::string("\xFF\xFF\xFF\xFF\x05\x00", 6) + std::string(8, '\x01') +
                    std::string{static_cast<char>(jump & 0xFF), static_cast<char>(jump >> 8)};
    }
    const Bytes built = header.Build();
    file.write(reinterpret_cast<const char*>(built.data()), d88::kHeaderSize);
  }
  Sector id = MakeSector(1, 0, 1, SectorData(1, 0, 1, 1));
  std::copy_n(kSystemDiskSignature, 15, id.data.begin());
  id.count = 5;
  const Bytes idRecord = Records({id});
  file.write(reinterpret_cast<const char*>(idRecord.data()),
             static_cast<std::streamsize>(idRecord.size()));
  Sector link = MakeSector(9, 9, 99, {});
  link.count = 1;
  link.dataSize = static_cast<uint16_t>(dataSize);
  const Bytes linkHeader = Records({link});
  for (int64_t i = 0; i < chain; ++i) {
    file.write(reinterpret_cast<const char*>(linkHeader.data()), d88::kSectorHeaderSize);
    if (dataSize > 0) file.seekp(dataSize, std::ios::cur);
  }
  std::vector<Sector> block;
  for (int t = 0; t < kFormattedTracks; ++t) {
    for (int r = 1; r <= kSectorsPerTrack; ++r) {
      Sector s = MakeSector(static_cast<uint8_t>(t >> 1), static_cast<uint8_t>(t & 1),
                            static_cast<uint8_t>(r), SectorData(t >> 1, t & 1, r, 1));
      s.count = 1;
      block.push_back(s);
    }
  }
  const Bytes blockBytes = Records(std::move(block));
  file.write(reinterpret_cast<const char*>(blockBytes.data()),
             static_cast<std::streamsize>(blockBytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The bytes of the chain container's block of tracks.
constexpr int64_t kBlockBytes =
    int64_t{kFormattedTracks} * kSectorsPerTrack * (d88::kSectorHeaderSize + kSectorSize);

// A whole run of `run` on the chain container; state.range(0) is the number
// of images.
void ChainRun(benchmark::State& state, const std::string& name, int64_t chain, int dataSize,
              int (*run)(int, char**) = d88cut::Run) {
  const int images = static_cast<int>(state.range(0));
  const fs::path path = Scratch().path() / (name + std::to_string(images) + ".d88");
  try {
    if (!fs::exists(path)) WriteChainContainer(path, images, chain, dataSize);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const bool cut = chain <= kLongestChainThatIsCut;
  WholeRun(state, path, cut ? images * kSystemDiskBytes : 0, run);
  state.counters["chain"] = static_cast<double>(chain);
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
}

// Dense: records of no data, the chain just under the walk bound, and far
// beyond it. The cost grows with the images, not with the chain past the bound.
void BM_WholeRunWorstCase(benchmark::State& state) {
  ChainRun(state, "dense" + std::to_string(state.range(1)) + "-", state.range(1), 0);
}
BENCHMARK(BM_WholeRunWorstCase)
    ->Args({1, kLongestChainThatIsCut})
    ->Args({8, kLongestChainThatIsCut})
    ->Args({64, kLongestChainThatIsCut})
    ->Args({64, 100000})
    ->Args({64, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Sparse: records of 65,535 bytes of data, as many as fit below 2 GiB before
// the block (32,746), so that every step of a walk lands far from the last.
constexpr int64_t kWideStep = d88::kSectorHeaderSize + 0xFFFF;
void BM_WholeRunWideChain(benchmark::State& state) {
  const int64_t room = 0x7FFFFFFF - int64_t{state.range(0)} * d88::kHeaderSize -
                       (d88::kSectorHeaderSize + kSectorSize) - kBlockBytes;
  ChainRun(state, "wide", room / kWideStep, 0xFFFF);
}
// The slowest single walk: across the wide chain of one image, to the first
// sector of the block.
void BM_ReadSectorAfterWideChain(benchmark::State& state) {
  const int64_t room =
      0x7FFFFFFF - d88::kHeaderSize - (d88::kSectorHeaderSize + kSectorSize) - kBlockBytes;
  const fs::path path = Scratch().path() / "wide1.d88";
  try {
    if (!fs::exists(path)) WriteChainContainer(path, 1, room / kWideStep, 0xFFFF);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  ReadRun(state, path, 0, 1, 256);
}
BENCHMARK(BM_ReadSectorAfterWideChain)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_WholeRunWideChain)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// d88info on the same containers: it walks every track to its end, where a
// cut stops at the sectors it wants, so its cost is held against d88cut's.
void BM_InfoRunWorstCase(benchmark::State& state) {
  ChainRun(state, "dense" + std::to_string(state.range(1)) + "-", state.range(1), 0, d88info::Run);
}
BENCHMARK(BM_InfoRunWorstCase)
    ->Args({64, kLongestChainThatIsCut})
    ->Args({64, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_InfoRunWideChain(benchmark::State& state) {
  const int64_t room = 0x7FFFFFFF - int64_t{state.range(0)} * d88::kHeaderSize -
                       (d88::kSectorHeaderSize + kSectorSize) - kBlockBytes;
  ChainRun(state, "wide", room / kWideStep, 0xFFFF, d88info::Run);
}
BENCHMARK(BM_InfoRunWideChain)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

// What each check of a put costs on its own, on the sample with PROG put:
// the reads of the container as the commands read it that reach PROG's
// sectors, read again from the container made (in memory, as a container
// of at most 32 MB is held); the new file read back against the bytes it
// should hold; and its folder flushed after a rename into it.
Bytes SampleBytes() {
  return Concat({FormattedDisk(kSystemDiskSignature, 1).Build(),
                 FormattedDisk(kExciteDiskSignature, 2).Build()});
}

void BM_PutCheckNothingElseChanges(benchmark::State& state) {
  const Bytes sample = SampleBytes();
  d88::MemorySource before(sample.data(), sample.size());
  auto reader = std::make_unique<d88::D88Image>();
  static unsigned char buffer[disks::kTransferBufferSize];
  static disk::SectorRecord records[disk::kMaxRecordsPerTrack];
  reader->Open(before);
  disks::SelectForReading(*reader, 0);
  const disks::Outcome prog =
      disks::ReadRun(*reader, disks::RunOf(disks::kSystemDiskFiles[0]), buffer);
  const disks::Intervals written = disks::Merged(prog.pieces);
  for (auto _ : state) {
    reader->Open(before);
    const std::vector<disks::ReadPiece> pieces =
        disks::PiecesReaching(*reader, written, buffer, records);
    reader->Open(before);
    benchmark::DoNotOptimize(disks::FirstDifference(*reader, pieces, buffer, records));
  }
}
BENCHMARK(BM_PutCheckNothingElseChanges)->Unit(benchmark::kMicrosecond);

void BM_PutCheckReadBack(benchmark::State& state) {
  const Bytes sample = SampleBytes();
  const fs::path path = Container("sample.d88", {SampleBytes()});
  d88::MemorySource expected(sample.data(), sample.size());
  for (auto _ : state) {
    sys::InputFile file;
    int error = file.Open(path.string().c_str());
    if (error != 0 || !sys::SameBytes(file, expected, &error)) state.SkipWithError("differs");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.size()));
}
BENCHMARK(BM_PutCheckReadBack)->Unit(benchmark::kMicrosecond);

void BM_PutCheckFolderFlush(benchmark::State& state) {
  ScratchDir work;
  sys::Folder folder;
  if (folder.Open(work.path().string().c_str()) != 0) {
    state.SkipWithError("cannot open the folder");
    return;
  }
  const Bytes sample = SampleBytes();
  for (auto _ : state) {
    state.PauseTiming();
    WriteFile(work.path() / "new.tmp", sample);
    fs::rename(work.path() / "new.tmp", work.path() / "new.d88");
    state.ResumeTiming();
    if (folder.Sync() != 0) state.SkipWithError("the flush failed");
  }
}
BENCHMARK(BM_PutCheckFolderFlush)->Unit(benchmark::kMicrosecond);

// d88fs ls on a crafted disk BASIC disk of 1.3 MB: every track starts at one
// chain of 61,000 records, and its 192 entries all share one chain of 150
// clusters, each of whose reads wants sectors from the far end of the chain.
void BM_FsListSharedChain(benchmark::State& state) {
  const fs::path path = Scratch().path() / "fat8-shared-chain.d88";
  if (!fs::exists(path)) WriteFile(path, d88sample::Fat8SharedChain(61000, 150));
  WholeRun(state, path, 0, d88fs::Run, "ls");
}
BENCHMARK(BM_FsListSharedChain)->Unit(benchmark::kMillisecond);

// d88fs put of one file of 5,000 bytes into a container of 2^31 - 1 bytes:
// a disk of each file system that d88fs writes, then a hole, so that the
// container is one that is never held in memory but copied by the system
// with its holes, the new file read back in pieces. Argument 0 is the FAT8
// sample, 1 a PC-9801 2HD MS-DOS disk, 2 a Sharp X1 2HD Hu-BASIC disk, 3
// the F-BASIC sample.
void BM_FsPutSparse(benchmark::State& state) {
  static const char* const kNames[] = {"fat8", "fat12", "hu", "fbasic"};
  const auto which = static_cast<size_t>(state.range(0));
  const fs::path image = Scratch().path() / (std::string("sparse-") + kNames[which] + ".d88");
  if (!fs::exists(image)) {
    Bytes disk;
    if (which == 0) disk = d88sample::Fat8Sample();
    if (which == 1) disk = d88sample::Fat12Disk(fat12::kKnownGeometries[0], {}).Build();
    if (which == 2) disk = d88sample::HuDisk(hu::kLayouts[0], {}).Build();
    if (which == 3) disk = d88sample::FbasicSample();
    WriteFile(image, disk);
    fs::resize_file(image, 2147483647);
  }
  ScratchDir work;
  WriteFile(work.path() / "PUT.DAT", Bytes(5000, 0x5A));
  const std::string imageArg = image.string();
  const std::string newArg = (work.path() / "new.d88").string();
  const std::string fileArg = (work.path() / "PUT.DAT").string();
  std::vector<std::string> args = {"d88fs", "put", imageArg, newArg, fileArg};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  const int savedOut = dup(1), savedErr = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  int status = 0;
  for (auto _ : state) status |= d88fs::Run(static_cast<int>(args.size()), argv.data());
  std::fflush(stdout);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(null);
  close(savedOut);
  close(savedErr);
  if (status != 0) state.SkipWithError("the put failed");
  state.SetLabel(kNames[which]);
}
BENCHMARK(BM_FsPutSparse)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
