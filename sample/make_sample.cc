// Writes the sample container (sample/sample.h) to the file its first
// argument names and, where a second is given, the FAT8 example disk
// (sample/fat8_builder.h) to that one: one run makes both, so that a cross
// build starts its emulator once.
#include <cstdio>
#include <exception>

#include "sample/fat8_builder.h"
#include "sample/sample.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT [FAT8_OUTPUT]\n", argc > 0 ? argv[0] : "make_sample");
    return 1;
  }
  try {
    d88sample::WriteFile(argv[1], d88sample::SampleContainer());
    if (argc == 3) d88sample::WriteFile(argv[2], d88sample::Fat8Sample());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
