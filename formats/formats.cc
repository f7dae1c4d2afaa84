#include "formats/formats.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "d88/writer.h"
#include "formats/fdi.h"

namespace formats {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Any file is read as D88 where no other format claims it, as d88cut reads
// every file: what is wrong with it is then said as a D88 file's fault.
int RecogniseD88(sys::ByteSource&) { return 1; }

sys::Status ReadD88(sys::ByteSource& source, std::vector<disk::Disk>* disks) {
  d88::D88Image image;
  image.Open(source);
  for (int32_t index = 0; index < image.GetDiskCount(); ++index) {
    if (!image.SelectDisk(index)) break;
    disks->push_back(disk::ReadDisk(image));
  }
  if (image.GetError() != 0) {
    return {sys::Status::Kind::kFailed, image.GetError(), "the D88 file could not be read"};
  }
  return {};
}

// D88 holds every sector as read; what its records cannot hold its writer refuses.
std::vector<Loss> LossesD88(const disk::Disk&) { return {}; }

}  // namespace

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"D88", ".d88 .d77 .d68 .d98 .88d", RecogniseD88, ReadD88, LossesD88, d88::WriteD88, 64, true,
       false},
      {"raw", ".2d .2dd .2hd .hdm .xdf .dup .img", RecogniseRaw, ReadRaw, LossesRaw, WriteRaw, 1,
       false, false},
      {"FDI", ".fdi", RecogniseFdi, ReadFdi, LossesFdi, WriteFdi, 1, false, false},
  };
  return formats;
}

const Format& D88Format() { return Formats()[0]; }

const Format* FormatOfName(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || std::strpbrk(dot, "/\\") != nullptr) return nullptr;
  const std::string extension = Lower(dot);
  for (const Format& format : Formats()) {
    std::string list = " ";
    list += format.extensions;
    list += " ";
    std::string word = " ";
    word += extension;
    word += " ";
    if (list.find(word) != std::string::npos) return &format;
  }
  return nullptr;
}

const Format* FormatCalled(const std::string& name) {
  for (const Format& format : Formats()) {
    if (Lower(format.name) == Lower(name)) return &format;
  }
  if (name.empty() || name.find_first_of("./\\") != std::string::npos) return nullptr;
  std::string path = ".";
  path += name;
  return FormatOfName(path.c_str());
}

std::string FormatNames() {
  std::string names;
  for (const Format& format : Formats()) {
    if (!names.empty()) names += ", ";
    names += format.name;
  }
  return names;
}

int Input::Open(const char* path, const Reading& reading) {
  Close();
  if (const int error = file.Open(path)) return error;
  Reading named = reading;
  if (named.path == nullptr) named.path = path;
  return Open(file, named);
}

int Input::Open(sys::ByteSource& source, const Reading& reading) {
  if (&source != &file) Close();
  format = &D88Format();
  if (reading.anyFormat) {
    int best = 0;
    for (const Format& candidate : Formats()) {
      const int sure = candidate.recognise(source);
      if (sure > best) {
        best = sure;
        format = &candidate;
      }
    }
    // Only a format with a header of its own says more than a dump's size.
    const Format& raw = Formats()[1];
    if (reading.geometry != nullptr && best <= 2 && DumpSize(*reading.geometry) == source.Size()) {
      format = &raw;
    }
    if (format != &D88Format()) {
      if (format == &raw) {
        Geometry geometry;
        if (reading.geometry != nullptr) {
          geometry = *reading.geometry;
        } else {
          GeometryOfSize(source.Size(), reading.path, &geometry);
        }
        refusal = ReadRaw(source, geometry, &disks);
      } else {
        refusal = format->read(source, &disks);
      }
      if (refusal.ok()) refusal = d88::WriteD88(disks, &held);
      if (refusal.kind == sys::Status::Kind::kFailed) {
        const int error = refusal.code != 0 ? refusal.code : EIO;
        Close();
        return error;
      }
      if (!refusal.ok()) held.clear();
      memory = std::make_unique<d88::MemorySource>(held.data(), held.size(), source.Identity());
      auto image = std::make_unique<d88::D88Image>();
      image->Open(*memory);
      view = std::move(image);
      return 0;
    }
  }
  auto image = std::make_unique<d88::D88Image>();
  image->Open(source);
  view = std::move(image);
  return 0;
}

void Input::Close() {
  view.reset();
  memory.reset();
  held.clear();
  disks.clear();
  refusal = {};
  format = nullptr;
  file.Close();
}

}  // namespace formats
