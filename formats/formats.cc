#include "formats/formats.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "d88/writer.h"
#include "formats/dcp.h"
#include "formats/fdi.h"
#include "formats/imd.h"
#include "formats/nfd.h"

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
  sys::Status read;
  for (int32_t index = 0; index < image.GetDiskCount() && read.ok(); ++index) {
    if (!image.SelectDisk(index)) break;
    disks->emplace_back();
    read = disk::ReadDisk(image, &disks->back());
    if (!read.ok()) read.message = "image " + std::to_string(index) + ": " + read.message;
  }
  if (image.GetError() != 0) {
    return {sys::Status::Kind::kFailed, image.GetError(), "the D88 file could not be read"};
  }
  return read;
}

// D88 holds every sector as read; what its records cannot hold its writer refuses.
std::vector<Loss> LossesD88(const disk::Disk&) { return {}; }

// The first bytes of an input, read once, served to the recognisers with
// the input's size: a failed read is then the input's failure, reported,
// not a "no" that would read the file as another format.
class Prefix final : public sys::ByteSource {
 public:
  static constexpr int32_t kBytes = 4096;

  explicit Prefix(sys::ByteSource& of) : source(of) {}
  // Reads the prefix: 0, or the failed read's reason.
  int Read() {
    length = static_cast<int32_t>(std::min<int64_t>(source.Size(), kBytes));
    int error = 0;
    if (source.ReadAt(0, bytes, length, &error) != length) return error != 0 ? error : EIO;
    return 0;
  }
  int64_t Size() const override { return source.Size(); }
  sys::FileIdentity Identity() const override { return source.Identity(); }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) override {
    if (position < 0 || count < 0 || position + count > length) {
      *error = EIO;
      return 0;
    }
    std::memcpy(buffer, bytes + position, static_cast<size_t>(count));
    return count;
  }

 private:
  sys::ByteSource& source;
  unsigned char bytes[kBytes];
  int32_t length = 0;
};

}  // namespace

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"D88", ".d88 .d77 .d68 .d98 .88d", RecogniseD88, ReadD88, LossesD88, d88::WriteD88, 64, true,
       true, false},
      {"raw", ".2d .2dd .2hd .hdm .xdf .dup .img", RecogniseRaw, ReadRaw, LossesRaw, WriteRaw, 1,
       false, false, false},
      {"FDI", ".fdi", RecogniseFdi, ReadFdi, LossesFdi, WriteFdi, 1, false, false, false},
      {"DCP", ".dcp .dcu", RecogniseDcp, ReadDcp, LossesDcp, WriteDcp, 1, false, false, false},
      // NFD's two revisions, each recognised by its signature and read by the
      // one reader; .nfd names revision 0, --to NFD-r1 the other.
      {"NFD", ".nfd", RecogniseNfdR0, ReadNfd, LossesNfd, WriteNfd, 1, false, true, true},
      {"NFD-r1", "", RecogniseNfdR1, ReadNfd, LossesNfdR1, WriteNfdR1, 1, false, true, true},
      {"IMD", ".imd", RecogniseImd, ReadImd, LossesImd, WriteImd, 1, false, false, true},
  };
  return formats;
}

const Format& D88Format() { return Formats()[0]; }

const Format& RawFormat() { return *FormatCalled("raw"); }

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

const char* Article(const Format& format) {
  // The names are spoken letter by letter: F, I, N begin with a vowel.
  return std::strchr("AEFHILMNORSX", format.name[0]) != nullptr ? "an" : "a";
}

namespace {

// The row that says most of `source`, and how much it says.
const Format& Recognise(sys::ByteSource& source, int* said) {
  const Format* format = &D88Format();
  int best = 0;
  for (const Format& candidate : Formats()) {
    const int sure = candidate.recognise(source);
    if (sure > best) {
      best = sure;
      format = &candidate;
    }
  }
  *said = best;
  return *format;
}

// A claim that a geometry given for the file's size overrides.
constexpr int kWeakClaim = 3;

}  // namespace

const Format& RecognisedFormat(sys::ByteSource& source) {
  int said = 0;
  return Recognise(source, &said);
}

const Format& FormatReadBack(sys::ByteSource& source) {
  const Format& recognised = RecognisedFormat(source);
  if (&recognised == &D88Format() || !LooksLikeD88(source)) return recognised;
  std::vector<disk::Disk> disks;
  const sys::Status read = recognised.read(source, &disks);
  return read.kind == sys::Status::Kind::kRefused ? D88Format() : recognised;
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
    Prefix prefix(source);
    if (const int error = prefix.Read()) {
      Close();
      return error;
    }
    int best = 0;
    format = &Recognise(prefix, &best);
    // Only a format with a header that fits the file says more than a
    // dump's size, and a D88 file is never taken for a dump. Where the user
    // gives a geometry of the file's size, a dump's first sector that
    // begins as a D88 header does is not enough: the D88 disks must fill
    // the file.
    const bool fits = reading.geometry != nullptr && DumpSize(*reading.geometry) == source.Size();
    // (A read that fails here fails the dump's read after.)
    const bool d88 = fits ? FilledByD88(source) : LooksLikeD88(prefix);
    const Format& raw = RawFormat();
    if (fits && best <= kWeakClaim && !d88) format = &raw;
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
      // A signature may begin a D88 file too, as its disk's name: where the
      // format refuses such bytes, they are the D88 file they look like.
      if (refusal.kind == sys::Status::Kind::kRefused && d88) {
        disks.clear();
        refusal = {};
        format = &D88Format();
      }
      // A dump's first sector may hold a signature too: where the format
      // refuses the bytes and the user's geometry fits them, they are the
      // dump the user says they are.
      if (refusal.kind == sys::Status::Kind::kRefused && format != &raw && !d88 && fits) {
        disks.clear();
        format = &raw;
        refusal = ReadRaw(source, *reading.geometry, &disks);
      }
    }
    if (format != &D88Format()) {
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
