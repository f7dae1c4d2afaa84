// Writes the samples that the packages ship, each to the path its argument
// gives, the sample chosen by the path's file name (kSamples): the sample
// container, a disk of each file system, and the FAT12 disk in each dump
// format. One run makes them all, so that a cross build starts its emulator
// once.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "d88/memory_source.h"
#include "disk/disk.h"
#include "formats/formats.h"
#include "sample/fat12_builder.h"
#include "sample/fat8_builder.h"
#include "sample/fbasic_builder.h"
#include "sample/hu_builder.h"
#include "sample/sample.h"

namespace {

using d88sample::Bytes;

// "NAME WHY", built by appends (GCC 12 warns falsely on a + b at -O3).
std::runtime_error Fault(const char* name, const char* why) {
  std::string text = name;
  text += why;
  return std::runtime_error(text);
}

// The FAT12 sample as the writer of the format called `name` writes it: the
// dumps ship what the commands themselves write. A format that would lose
// anything of the disk is a fault of the sample, never a smaller file.
Bytes Fat12As(const char* name) {
  const Bytes d88 = d88sample::Fat12Sample();
  d88::MemorySource source(d88.data(), d88.size());
  std::vector<disk::Disk> disks;
  if (!formats::D88Format().read(source, &disks).ok() || disks.size() != 1) {
    throw std::runtime_error("the FAT12 sample does not read as one D88 disk");
  }
  const formats::Format* format = formats::FormatCalled(name);
  if (format == nullptr) throw Fault(name, ": no format of that name");
  if (!format->losses(disks.front()).empty())
    throw Fault(name, " cannot hold the FAT12 sample whole");
  Bytes bytes;
  const sys::Status written = format->write(disks, &bytes);
  if (!written.ok()) throw Fault(name, " refused the FAT12 sample");
  return bytes;
}

struct Sample {
  const char* file;  // the file name that asks for it
  Bytes (*make)();
};

const Sample kSamples[] = {
    {"sample.d88", d88sample::SampleContainer},
    {"fat8.d88", d88sample::Fat8Sample},
    {"fat12.d88", d88sample::Fat12Sample},
    {"hu.d88", [] { return d88sample::HuSampleDisk().Build(); }},
    {"fbasic.d77", d88sample::FbasicSample},
    {"fat12.hdm", [] { return Fat12As("raw"); }},
    {"fat12.fdi", [] { return Fat12As("FDI"); }},
    {"fat12.dcp", [] { return Fat12As("DCP"); }},
    {"fat12.nfd", [] { return Fat12As("NFD"); }},
    {"fat12.imd", [] { return Fat12As("IMD"); }},
};

const Sample* SampleNamed(const std::string& file) {
  for (const Sample& sample : kSamples) {
    if (file == sample.file) return &sample;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::string names;
    for (const Sample& sample : kSamples) {
      names += ' ';
      names += sample.file;
    }
    std::fprintf(stderr, "usage: %s PATH...\n  each PATH's file name one of:%s\n",
                 argc > 0 ? argv[0] : "make_sample", names.c_str());
    return 1;
  }
  try {
    for (int i = 1; i < argc; ++i) {
      const std::filesystem::path path(argv[i]);
      const Sample* sample = SampleNamed(path.filename().string());
      if (sample == nullptr) {
        std::fprintf(stderr, "%s: no sample of that name\n", argv[i]);
        return 1;
      }
      d88sample::WriteFile(path, sample->make());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
