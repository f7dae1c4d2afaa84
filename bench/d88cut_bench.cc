// What a run of d88cut costs and how it grows: whole runs in process, single
// runs of sectors, and a hostile track whose walk passes a long chain.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "tests/image_builder.h"
#include "tests/run_tool.h"
#include "tool/d88cut.h"
#include "tool/file_tables.h"
#include "tool/signatures.h"

namespace {

namespace fs = std::filesystem;
using namespace d88test;

using d88cut::kExciteDiskSignature;
using d88cut::kSystemDiskSignature;

// The bytes of cut output that a disk of `table` gives.
int64_t TableBytes(const d88cut::CutEntry* table) {
  int64_t bytes = 0;
  for (const d88cut::CutEntry* entry = table; entry->size != 0; ++entry) bytes += entry->size;
  return bytes;
}
const int64_t kSystemDiskBytes = TableBytes(d88cut::kSystemDiskFiles);
const int64_t kExciteDiskBytes = TableBytes(d88cut::kExciteDiskFiles);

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

// Runs the tool in process with its output sent to /dev/null, in a
// directory of its own.
void WholeRun(benchmark::State& state, const fs::path& image, int64_t bytesPerRun) {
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
  char* argv[] = {program, imageArg.data(), nullptr};
  for (auto _ : state) benchmark::DoNotOptimize(d88cut::Run(2, argv));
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

void BM_WholeRun64Disks(benchmark::State& state) {
  const Bytes system = FormattedDisk(kSystemDiskSignature, 1).Build();
  const Bytes excite = FormattedDisk(kExciteDiskSignature, 2).Build();
  std::vector<Bytes> disks;
  for (int i = 0; i < 32; ++i) {
    disks.push_back(system);
    disks.push_back(excite);
  }
  WholeRun(state, Container("64disks.d88", disks), 32 * (kSystemDiskBytes + kExciteDiskBytes));
}
BENCHMARK(BM_WholeRun64Disks)->Unit(benchmark::kMillisecond);

// Reads `total` bytes from (track, r) of `image` over and over.
void ReadRun(benchmark::State& state, const fs::path& image, int track, int r, int total) {
  auto reader = std::make_unique<d88::D88Image>();  // it holds its stream's buffer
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

// A track whose first record names 65535 sectors and every later one a single
// sector, so that no record ends the walk: each of the run's four sectors,
// stored at the end of the file, is found only after the whole chain of
// empty records before it.
void BM_ReadSectorsAfterLongChain(benchmark::State& state) {
  const int64_t fileSize = state.range(0) << 20;
  const fs::path path = Scratch().path() / ("chain" + std::to_string(state.range(0)) + ".d88");
  if (!fs::exists(path)) {
    constexpr int kRun = 4;
    Disk disk;
    Sector empty = MakeSector(9, 9, 99, {});
    empty.count = 0xFFFF;
    disk.tracks[0].push_back(empty);
    empty.count = 1;
    disk.tracks[0].push_back(empty);
    for (int r = 1; r <= kRun; ++r) {
      Sector s = MakeSector(0, 0, static_cast<uint8_t>(r), SectorData(0, 0, r));
      s.count = 1;
      disk.tracks[0].push_back(s);
    }
    Bytes bytes = disk.Build();
    // Repeat the second, single-sector record until the file has its size.
    const size_t chain = d88::kHeaderSize + d88::kSectorHeaderSize;
    const Bytes record(bytes.begin() + chain, bytes.begin() + chain + d88::kSectorHeaderSize);
    Bytes repeated;
    repeated.reserve(static_cast<size_t>(fileSize));
    while (static_cast<int64_t>(repeated.size() + bytes.size()) < fileSize) {
      repeated.insert(repeated.end(), record.begin(), record.end());
    }
    bytes.insert(bytes.begin() + chain, repeated.begin(), repeated.end());
    WriteFile(path, bytes);
  }
  ReadRun(state, path, 0, 1, 4 * 256);
  state.counters["file_MiB"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReadSectorsAfterLongChain)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

// The least each sector of a run costs: its walk starts with a seek back to
// the track's start and a read of the first record header, both inside the
// stream's buffer, and glibc's fseek makes an lseek even there.
void BM_SeekWithinStreamBuffer(benchmark::State& state) {
  const fs::path image = Container("system.d88", {FormattedDisk(kSystemDiskSignature, 1).Build()});
  std::FILE* file = std::fopen(image.string().c_str(), "rb");
  static char buffer[d88::D88Image::kStreamBufferSize];
  unsigned char header[d88::kSectorHeaderSize];
  if (file == nullptr || std::setvbuf(file, buffer, _IOFBF, sizeof buffer) != 0 ||
      std::fread(header, 1, sizeof header, file) != sizeof header) {
    state.SkipWithError("cannot read the image");
    if (file != nullptr) std::fclose(file);
    return;
  }
  for (auto _ : state) {
    std::fseek(file, 0, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(header, 1, sizeof header, file));
  }
  std::fclose(file);
}
BENCHMARK(BM_SeekWithinStreamBuffer);

}  // namespace

BENCHMARK_MAIN();
