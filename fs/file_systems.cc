#include "fs/file_systems.h"

#include "fs/fat8/fat8_file_system.h"

namespace fs {

const std::vector<const FileSystem*>& FileSystems() {
  static const std::vector<const FileSystem*> systems = {&fat8::FileSystem()};
  return systems;
}

std::string Titles() {
  std::string titles;
  for (const FileSystem* system : FileSystems()) {
    if (!titles.empty()) titles += " or ";
    titles += system->title;
  }
  return titles;
}

sys::Status OpenVolume(disk::View& view, std::unique_ptr<Volume>* volume) {
  sys::Status first;
  for (const FileSystem* system : FileSystems()) {
    sys::Status why = system->open(view, volume);
    if (why.ok()) return why;
    if (first.ok()) first = std::move(why);
  }
  return first;
}

sys::Status Detect(const FileSystem& system, disk::View& view, int64_t position,
                   Detected* found) {
  std::unique_ptr<Volume> volume;
  if (sys::Status why = system.open(view, &volume); !why.ok()) return why;
  found->layout = volume->Layout();
  found->files = volume->Files();
  if (position < 0) return {};
  for (const Entry& entry : volume->Entries()) {
    if (entry.deleted) continue;
    for (const disk::Extent& sector : volume->Read(view, entry).sectors) {
      if (position >= sector.position && position - sector.position < sector.length) {
        found->holder = system.hostName(entry.name);
        return {};
      }
    }
  }
  return {};
}

}  // namespace fs
