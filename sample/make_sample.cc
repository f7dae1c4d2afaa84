// Writes the sample container (sample/sample.h), or with --fat8 the FAT8
// example disk (sample/fat8_builder.h), to the file its argument names.
#include <cstdio>
#include <cstring>
#include <exception>

#include "sample/fat8_builder.h"
#include "sample/sample.h"

int main(int argc, char** argv) {
  const bool fat8 = argc == 3 && std::strcmp(argv[1], "--fat8") == 0;
  if (argc != 2 && !fat8) {
    std::fprintf(stderr, "usage: %s [--fat8] OUTPUT\n", argc > 0 ? argv[0] : "make_sample");
    return 1;
  }
  try {
    d88sample::WriteFile(argv[argc - 1],
                         fat8 ? d88sample::Fat8Sample() : d88sample::SampleContainer());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
