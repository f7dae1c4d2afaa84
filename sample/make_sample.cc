// Writes the sample container (sample/sample.h) to the file its argument names.
#include <cstdio>
#include <exception>

#include "sample/sample.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "make_sample");
    return 1;
  }
  try {
    d88sample::WriteFile(argv[1], d88sample::SampleContainer());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
