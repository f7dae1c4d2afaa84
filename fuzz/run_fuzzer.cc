// Runs the whole tool on a container in a private directory and checks that
// it prints exactly the lines and writes exactly the files that the sectors
// of the container call for: no file holds a byte that its sectors lack.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fuzz/fuzz_support.h"
#include "tests/image_builder.h"
#include "tool/d88cut.h"
#include "tool/file_tables.h"
#include "tool/messages.h"
#include "tool/signatures.h"

namespace {

using d88fuzz::Check;
using d88test::Bytes;
using d88test::ReadFile;

constexpr char kInput[] = "input.d88";
constexpr char kCapturedOutput[] = "stdout.txt";

// What the tool is expected to do, worked out with a reader of its own.
struct Expected {
  std::string out;
  std::map<std::string, Bytes> files;  // the last cut of each name wins
};

void ExpectCuts(d88::D88Image& reader, const d88cut::CutEntry* table, Expected* expected) {
  for (const d88cut::CutEntry* entry = table; entry->size != 0; ++entry) {
    Bytes buffer(static_cast<size_t>(entry->size), 0);
    const int32_t got = reader.ReadSectors(entry->track, entry->track >> 1, entry->track & 1,
                                           entry->sector, 1, buffer.data(), entry->size);
    if (got == 0) continue;
    expected->out += std::string("cutting ... ") + entry->name + "\n";
    buffer.resize(static_cast<size_t>(got));
    expected->files[entry->name] = buffer;
  }
}

Expected Predict() {
  static d88::D88Image* const reader = new d88::D88Image;
  Expected expected;
  Check(reader->Open(kInput), "the oracle opens the input");
  for (int32_t index = 0; index < reader->GetDiskCount(); ++index) {
    reader->SelectDisk(index);
    reader->SetSectorRange(1, 26);
    unsigned char id[d88cut::kIdSectorSize];
    if (reader->ReadSectors(d88cut::kIdTrack, d88cut::kIdCylinder, d88cut::kIdHead,
                            d88cut::kIdSector, d88cut::kIdSizeCode, id, sizeof id) == 0) {
      continue;
    }
    if (std::memcmp(id, d88cut::kSystemDiskSignature, d88cut::kSignatureLength) == 0) {
      expected.out += d88cut::kSystemDiskMessage;
      ExpectCuts(*reader, d88cut::kSystemDiskFiles, &expected);
    } else if (std::memcmp(id, d88cut::kExciteDiskSignature, d88cut::kSignatureLength) == 0) {
      expected.out += d88cut::kExciteDiskMessage;
      ExpectCuts(*reader, d88cut::kExciteDiskFiles, &expected);
    } else if (std::memcmp(id, d88cut::kUserDiskSignature, d88cut::kSignatureLength) == 0) {
      expected.out += d88cut::kUserDiskMessage;
    }
  }
  reader->Open(nullptr);
  return expected;
}

void RemoveCutFiles() {
  for (const d88cut::CutEntry* table : {d88cut::kSystemDiskFiles, d88cut::kExciteDiskFiles}) {
    for (const d88cut::CutEntry* entry = table; entry->size != 0; ++entry) std::remove(entry->name);
  }
}

void CheckCutFiles(const Expected& expected) {
  for (const d88cut::CutEntry* table : {d88cut::kSystemDiskFiles, d88cut::kExciteDiskFiles}) {
    for (const d88cut::CutEntry* entry = table; entry->size != 0; ++entry) {
      const bool exists = std::filesystem::exists(entry->name);
      const auto wanted = expected.files.find(entry->name);
      Check(exists == (wanted != expected.files.end()), "a file is written if and only if cut");
      if (exists)
        Check(ReadFile(entry->name) == wanted->second, "a cut file holds exactly the sectors read");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const d88fuzz::WorkingDirectory private_directory(d88fuzz::PrivateDirectory());
  RemoveCutFiles();
  d88fuzz::WriteInput(kInput, data, size);

  Check(std::freopen(kCapturedOutput, "w", stdout) != nullptr, "standard output is captured");
  char program[] = "d88cut";
  char input[sizeof kInput];
  std::memcpy(input, kInput, sizeof kInput);
  char* argv[] = {program, input, nullptr};
  Check(d88cut::Run(2, argv) == 0, "the run succeeds once the file is open");
  Check(std::fflush(stdout) == 0, "standard output is written");

  const Expected expected = Predict();
  const Bytes out = ReadFile(kCapturedOutput);
  Check(std::string(out.begin(), out.end()) == expected.out,
        "standard output holds exactly the tool's lines");
  CheckCutFiles(expected);
  return 0;
}
