// How a put writes the container it made: through the one safe writer (a
// new temporary file, flushed), read back byte for byte, and only then
// renamed over NEW. d88put and d88fs say its failure in the same words.
#ifndef PUT_CONTAINER_H_
#define PUT_CONTAINER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/memory_source.h"
#include "d88/patched_source.h"
#include "sys/file.h"
#include "sys/new_file.h"
#include "sys/status.h"

namespace put {

// Why `checked`, what NewFile::Check said of the new container's name,
// refuses it, in the words of d88put and d88fs, with `shown` and
// `imageShown` the names as the lines show them, with the system's reason;
// ok where it does not.
sys::Status Refusal(const sys::WriteResult& checked, const std::string& shown,
                    const std::string& imageShown);

// The container a put starts from, and the one it makes. One of at most
// kHeldWholeUpTo bytes is read into memory once and takes the patches there;
// a larger one is never held whole, so that memory goes with what a put
// changes: it is read where it lies, the container made is a view of it with
// the patches, and the new file is its copy by the system (holes kept) with
// the patches written over it.
class Container {
 public:
  static constexpr int64_t kHeldWholeUpTo = 32 << 20;

  // `image` must outlive the container.
  explicit Container(sys::InputFile& image) : file(image) {}
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // Reads the image into memory where it is small enough: the read's
  // reason, or 0.
  int Read();
  // What the commands read of the container given; not to be read once
  // Made was called.
  sys::ByteSource& Given();
  // The container that `patches` make, which must outlive it.
  sys::ByteSource& Made(const std::vector<d88::Patch>& patches);

  // Writes the container made as `path` through `output`, which Check
  // passed for it under `rules`: a new file, flushed, read back byte for
  // byte, renamed into place. Where the image is not held and changed since
  // it was opened (another size, another moment of its last change), nothing
  // is put in place. *wrote is true once the file is in place: a failure after that
  // (the folder not flushed, a temporary left) is still a failure, said in
  // the status's lines with `shown` and `imageShown`, the names as the lines
  // show them.
  sys::Status Write(sys::NewFile& output, const char* path, const std::string& shown,
                    const std::string& imageShown, const sys::OutputRules& rules, bool* wrote);

 private:
  sys::InputFile& file;
  std::unique_ptr<unsigned char[]> held;  // the image's bytes, where they are held
  std::unique_ptr<d88::MemorySource> inMemory;
  std::unique_ptr<d88::PatchedSource> patched;  // the container made, where none is held
  const std::vector<d88::Patch>* patches = nullptr;
};

// Writes the `size` bytes at `bytes` as `path` through `output`, which
// Check passed for it under `rules`: a new file, flushed, read back byte for
// byte, renamed into place; the container writer's steps and words for a
// file made whole in memory (a conversion's).
sys::Status WriteBytes(sys::NewFile& output, const char* path, const std::string& shown,
                       const unsigned char* bytes, size_t size, const sys::OutputRules& rules,
                       bool* wrote);

// The line for a temporary file that `written` says was left, or "".
std::string LeftLine(const sys::WriteResult& written);

}  // namespace put

#endif  // PUT_CONTAINER_H_
