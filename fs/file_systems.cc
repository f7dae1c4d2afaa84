/*
 * Answers three questions from one table of file systems: which of them a disk holds, which
 * entries a name or pattern means, and which file owns a byte of the container. OpenVolume walks
 * the table and keeps the first volume that opens, while Detect asks one chosen system. Matching
 * and Resembling work on a volume already open, and both go through its system's hostName and
 * foldsCase, so the naming rules of each format stay in its row.
 */
#include "fs/file_systems.h"

#include "fs/fat12/fat12_file_system.h"
#include "fs/fat8/fat8_file_system.h"
#include "fs/fbasic/fbasic_file_system.h"
#include "fs/hu/hu_file_system.h"

namespace fs {

const std::vector<const FileSystem*>& FileSystems() {
  // The order matters: OpenVolume takes the first row that opens, and gives the first row's reason
  // when none does.
  static const std::vector<const FileSystem*> systems = {&fat8::FileSystem(), &fat12::FileSystem(),
                                                         &hu::FileSystem(), &fbasic::FileSystem()};
  return systems;
}

std::string Titles() {
  std::string titles;
  const std::vector<const FileSystem*>& systems = FileSystems();
  for (size_t i = 0; i < systems.size(); ++i) {
    // With titles A, B, C and D this gives "A, B, C or D".
    if (i > 0) titles += i + 1 == systems.size() ? " or " : ", ";
    titles += systems[i]->title;
  }
  return titles;
}

namespace {

// The position after the UTF-8 character that starts at `at`.
size_t NextCharacter(const std::string& text, size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// Whether `text` matches `pattern` whole, * and ? as a shell's, ? one
// character (of UTF-8). Iterative, with one point to go back to, so that no
// pattern makes it slow.
bool Globbed(const std::string& pattern, const std::string& text) {
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string::npos;
  size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t = NextCharacter(text, t);
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string::npos) {
      // The last * takes in one more character and the match starts again behind it. For *AB
      // against AAB, the B fails at the second A, so resume goes to 1 and AB matches from there.
      // Earlier stars never need another try.
      p = star + 1;
      resume = NextCharacter(text, resume);
      t = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string FoldedCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

bool IsPattern(const std::string& given) { return given.find_first_of("*?") != std::string::npos; }

std::vector<const Entry*> Matching(const Volume& volume, const std::string& given, bool deleted) {
  const FileSystem& system = volume.System();
  std::vector<const Entry*> found;
  if (IsPattern(given)) {
    const std::string pattern = system.foldsCase ? FoldedCase(given) : given;
    for (const Entry& entry : volume.Entries()) {
      if (entry.deleted && !deleted) continue;
      const std::string host = system.hostName(entry.name);
      if (Globbed(pattern, system.foldsCase ? FoldedCase(host) : host)) found.push_back(&entry);
    }
    return found;
  }
  // A deleted entry's name is no name a file can be given: it is found by
  // the name ls shows for it.
  StoredName stored;
  // A name that cannot be stored matches no entry in use, but may still find a deleted one by its
  // shown name.
  const bool storable = system.storedName(given, &stored).ok();
  for (const Entry& entry : volume.Entries()) {
    if (entry.deleted ? deleted && system.hostName(entry.name) == given
                      : storable && entry.name == stored) {
      found.push_back(&entry);
    }
  }
  return found;
}

std::string Resembling(const Volume& volume, const std::string& given) {
  const FileSystem& system = volume.System();
  if (system.foldsCase || IsPattern(given)) return "";
  for (const Entry& entry : volume.Entries()) {
    if (entry.deleted) continue;
    const std::string host = system.hostName(entry.name);
    if (host != given && FoldedCase(host) == FoldedCase(given)) return host;
  }
  return "";
}

sys::Status OpenVolume(disk::View& view, std::unique_ptr<Volume>* volume) {
  sys::Status first;
  for (const FileSystem* system : FileSystems()) {
    sys::Status why = system->open(view, volume);
    if (why.ok()) return why;
    // A default Status is ok, so this is true just until the first refusal is kept.
    if (first.ok()) first = std::move(why);
  }
  return first;
}

sys::Status Detect(const FileSystem& system, disk::View& view, int64_t position, Detected* found) {
  std::unique_ptr<Volume> volume;
  if (sys::Status why = system.open(view, &volume); !why.ok()) return why;
  found->layout = volume->Layout();
  found->files = volume->Files();
  // Without a position, no file's data has to be read.
  if (position < 0) return {};
  for (const Entry& entry : volume->Entries()) {
    if (entry.deleted) continue;
    for (const disk::Extent& sector : volume->Read(view, entry, 0).sectors) {
      // The end is exclusive: a sector at 1000 of length 256 holds bytes 1000 to 1255.
      if (position >= sector.position && position - sector.position < sector.length) {
        found->holder = system.hostName(entry.name);
        return {};
      }
    }
  }
  return {};
}

}  // namespace fs
