#include "fs/file_systems.h"

#include "fs/fat8/fat8.h"

namespace fs {
namespace {

Detected DetectFat8(disk::View& view) {
  fat8::Volume volume;
  Detected found;
  found.why = fat8::ReadVolume(view, &volume);
  if (found.why.empty()) {
    found.layout = volume.layout->name;
    found.files = volume.Files();
  }
  return found;
}

}  // namespace

const std::vector<FileSystem>& FileSystems() {
  static const std::vector<FileSystem> systems = {
      {"fat8", "FAT8", "disk BASIC disk", DetectFat8},
  };
  return systems;
}

}  // namespace fs
