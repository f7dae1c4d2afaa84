// Writing an output so that no byte lands in a file that existed: the bytes
// go to a new temporary file beside the output, created exclusively, which is
// closed (and flushed to the disk where asked) and only then renamed over the
// output's name. No view, mount or alias can carry a write into the image,
// and a failure leaves the old file whole.
#ifndef SYS_NEW_FILE_H_
#define SYS_NEW_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/byte_source.h"

namespace sys {

enum class WriteStatus {
  kWritten,
  kIsImage,     // the name reaches the image itself; untouched
  kHoldsImage,  // a file of the image's size and bytes: maybe the image seen another way; untouched
  kExists,      // the name is taken and may not be replaced; untouched
  kCreateFailed,  // it cannot be made or replaced; untouched
  kWriteFailed,   // the bytes could not be written, flushed or closed; untouched
};

struct WriteResult {
  WriteStatus status = WriteStatus::kWritten;
  int error = 0;  // for the failures: errno or one of sys/file.h's reasons
  bool ok() const { return status == WriteStatus::kWritten; }
};

struct OutputRules {
  // The file being read, which is never replaced: neither the file itself
  // (by identity) nor one of the same size and bytes, which may be the
  // image seen through a view that shows another identity.
  ByteSource* image = nullptr;
  bool sync = false;         // flush the new file to the disk before the rename
  bool compareBytes = true;  // compare a file of the image's size with it, byte for byte
  bool noClobber = false;    // leave an existing file as it is (kExists)
};

// One output, from its checks to its rename. Destroying it before Commit
// removes the temporary file.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile() { Discard(); }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Checks `path` (UTF-8 on Windows) as an output and creates the temporary
  // file in the folder of the file it names. A symbolic link to a regular
  // file is written through: its target is replaced. A dangling link,
  // anything but a regular file, a file the user may not write and the
  // image are refused before anything is created.
  WriteResult Create(const char* path, const OutputRules& rules);
  // Create's checks alone: what Create would refuse, with nothing created.
  // A Create of the same path right after a Check that passed does not
  // make them again.
  WriteResult Check(const char* path, const OutputRules& rules);
  WriteResult Write(const unsigned char* bytes, size_t length);
  // Flushes (where the rules say so) and closes the temporary file.
  WriteResult Close();
  // The temporary file's name, for reading it back before Commit.
  const std::string& TemporaryName() const { return temporary; }
  // Renames the temporary file over the output. On failure it is removed.
  WriteResult Commit();
  // Removes the temporary file, if one is left.
  void Discard();

  // Create, Write, Close and Commit in one.
  WriteResult WriteAll(const char* path, const unsigned char* bytes, size_t length,
                       const OutputRules& rules);

 private:
  WriteResult Fail(WriteStatus status, int error);

  OutputRules rules;
  std::string target;     // the file that the output's name reaches
  std::string temporary;  // "" while none exists
  bool replacing = false;
  std::string checkedPath;  // the path the last Check passed for; "" when none
  unsigned mode = 0;        // the replaced file's permissions, kept
  intptr_t handle = -1;     // a descriptor, or a Windows HANDLE
};

// 0 when `path` is a folder that outputs can be created in; otherwise the
// reason (ENOENT, ENOTDIR, EACCES, ...).
int CheckFolder(const char* path);

}  // namespace sys

#endif  // SYS_NEW_FILE_H_
