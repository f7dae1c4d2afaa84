// Writes a full PC-9801 2HD disk BASIC disk to its argument: 38 files of 4
// clusters each in every free cluster, for d88fs get against the floor.
#include <cstdio>
#include <string>
#include <vector>

#include "fs/fat8/fat8.h"
#include "sample/fat8_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "make_full_fat8");
    return 1;
  }
  const fat8::Layout& layout = fat8::kLayouts[0];
  std::vector<d88sample::Fat8File> files;
  for (int f = 0; f < 38; ++f) {
    d88sample::Bytes data(4 * 26 * 256);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + f);
    char name[10];
    std::snprintf(name, sizeof name, "F%02d   DAT", f);
    files.push_back({name, 0, data, {}, false});
  }
  d88sample::WriteFile(argv[1], d88sample::Fat8Disk(layout, files).Build());
  return 0;
}
