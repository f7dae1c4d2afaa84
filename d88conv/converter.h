// One conversion: the input read in the format its content names, the disks
// it holds as values, what the output's format cannot hold of them named,
// and the output written through the one safe writer, or nothing written.
#ifndef D88CONV_CONVERTER_H_
#define D88CONV_CONVERTER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "formats/formats.h"
#include "sys/file.h"
#include "sys/status.h"
#include "text/printer.h"

namespace d88conv {

struct ConvOptions {
  int32_t image = -1;          // --image, or -1
  std::string to;              // --to, or ""
  bool hasGeometry = false;    // --geometry given
  formats::Geometry geometry;  // its value
  bool lossy = false;
};

class Converter {
 public:
  // Notes (what the output keeps no place for) and losses taken go to
  // `lines`' standard error as they are found.
  explicit Converter(text::Printer& lines) : printer(lines) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `inputPath` to `outputPath`: ok when it was written; refused
  // with nothing written; failed on a read or a write. The status's lines
  // say why.
  sys::Status Run(const char* inputPath, const char* outputPath, const ConvOptions& options);

  bool Wrote() const { return wrote; }
  bool KeptOff() const { return keptOff; }

 private:
  // The output's format, or why there is none.
  sys::Status OutputFormat(const char* outputPath, const ConvOptions& options);
  // The disks of the open input that the output is to hold.
  sys::Status ChooseDisks(const ConvOptions& options, std::vector<disk::Disk>* chosen);
  // The notes of what the output's format keeps no place for.
  void SayNotes(const std::vector<disk::Disk>& chosen, const std::vector<int32_t>& indices);
  // A note where `bytes`, the output, read back by their content would be
  // taken as another format than the output's.
  void SayReadBack(const std::vector<uint8_t>& bytes);
  void Note(const std::string& what);

  text::Printer& printer;
  std::string inName, outName;  // as lines show them
  sys::InputFile file;
  formats::Input input;
  const formats::Format* output = nullptr;
  std::vector<int32_t> chosenIndex;  // the input's index of each disk chosen
  bool wrote = false, keptOff = false;
};

}  // namespace d88conv

#endif  // D88CONV_CONVERTER_H_
