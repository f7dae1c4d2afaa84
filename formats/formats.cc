#include "formats/formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "d88/d88_image.h"
#include "d88/writer.h"

namespace formats {
namespace {

// Any file is read as D88 where no other format claims it, as d88cut reads
// every file: what is wrong with it is then said as a D88 file's fault.
int RecogniseD88(sys::ByteSource&) { return 1; }

std::unique_ptr<disk::View> ReadD88(sys::ByteSource& source) {
  auto image = std::make_unique<d88::D88Image>();
  image->Open(source);
  return image;
}

}  // namespace

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"D88", ".d88 .d77 .d68 .d98 .88d", RecogniseD88, ReadD88, d88::WriteD88},
  };
  return formats;
}

const Format* FormatOfName(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || std::strpbrk(dot, "/\\") != nullptr) return nullptr;
  std::string extension(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Format& format : Formats()) {
    const std::string list = std::string(" ") + format.extensions + " ";
    if (list.find(" " + extension + " ") != std::string::npos) return &format;
  }
  return nullptr;
}

int Input::Open(const char* path) {
  Close();
  if (const int error = file.Open(path)) return error;
  return Open(file);
}

int Input::Open(sys::ByteSource& source) {
  if (&source != &file) Close();
  int best = 0;
  for (const Format& candidate : Formats()) {
    const int sure = candidate.recognise(source);
    if (sure > best) {
      best = sure;
      format = &candidate;
    }
  }
  view = format->read(source);
  return 0;
}

void Input::Close() {
  view.reset();
  format = nullptr;
  file.Close();
}

}  // namespace formats
