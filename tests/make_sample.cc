// Writes the sample container: a synthetic system disk followed by a synthetic
// Excite disk, every sector holding bytes that name it.
#include <cstdio>
#include <exception>

#include "disks/signatures.h"
#include "tests/image_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "make_sample");
    return 1;
  }
  try {
    d88test::WriteFile(
        argv[1], d88test::Concat({d88test::FormattedDisk(disks::kSystemDiskSignature, 1).Build(),
                                  d88test::FormattedDisk(disks::kExciteDiskSignature, 2).Build()}));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
