// Writing an output so that no byte lands in a file that existed: the bytes
// go to a new temporary file beside the output, created exclusively under a
// random name, which is closed (and flushed to the disk where asked) and only
// then renamed over the output's name. Every name is resolved once, against
// the handle of the folder it lies in, so that a folder swapped meanwhile
// redirects nothing. No view, mount or alias can carry a write into the
// image, and a failure leaves the old file whole.
#ifndef SYS_NEW_FILE_H_
#define SYS_NEW_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sys/byte_source.h"
#include "sys/file.h"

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
  // For the failures: errno or one of sys/file.h's reasons. After a
  // Commit that succeeded, the reason the folder could not be flushed, or 0.
  int error = 0;
  // Where a temporary file could not be removed: its name (in the folder of
  // the output) and the reason; "" and 0 otherwise.
  std::string left;
  int leftError = 0;
  bool ok() const { return status == WriteStatus::kWritten; }
};

struct OutputRules {
  // The file being read, which is never replaced: neither the file itself
  // (by identity) nor one of the same size and bytes, which may be the
  // image seen through a view that shows another identity.
  ByteSource* image = nullptr;
  bool sync = false;         // flush the new file, and its folder after the rename
  bool compareBytes = true;  // compare a file of the image's size with it, byte for byte
  bool noClobber = false;    // leave an existing file as it is (kExists)
};

// One output, from its checks to its rename. Destroying it before Commit
// removes the temporary file. While a temporary file exists, SIGINT, SIGTERM
// and SIGHUP (a Windows console's Ctrl-C and close) remove it before the
// process ends; one output of a process at a time is kept so.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile() { Discard(); }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Checks `name` in `folder` as an output. A symbolic link to a regular
  // file is written through: its target is replaced, in a folder of its own
  // opened once from the link's text and checked the same way. A dangling
  // link, anything but a regular file, a file the user may not write and
  // the image are refused before anything is created. `folder` must outlive
  // the NewFile.
  WriteResult Check(const Folder& folder, const char* name, const OutputRules& rules);
  // The same for `path` (UTF-8 on Windows), whose folder is opened here,
  // once however often the same path is checked, and must be one the user
  // may create files in.
  WriteResult Check(const char* path, const OutputRules& rules);
  // Creates the temporary file, after the checks where the last Check was
  // not for this name. A replaced file's permissions are kept but for its
  // set-user-ID, set-group-ID and sticky bits; a new file gets 0666 under
  // the umask.
  WriteResult Create(const Folder& folder, const char* name, const OutputRules& rules);
  WriteResult Create(const char* path, const OutputRules& rules);
  WriteResult Write(const unsigned char* bytes, size_t length);
  // Copies the first `size` bytes of `source` into the temporary file, which
  // is still empty, at the same places: by the kernel where it can
  // (copy_file_range, which may share the blocks), by reads and writes
  // where it refuses (across file systems), so that the bytes never pass
  // through memory whole; a hole of the source stays a hole. A read of the
  // source that fails is a failed write, with the read's reason.
  WriteResult CopyFrom(InputFile& source, int64_t size);
  // Writes `length` bytes at `position` of the temporary file.
  WriteResult WriteAt(int64_t position, const unsigned char* bytes, size_t length);
  // Flushes (where the rules say so) and closes the temporary file.
  WriteResult Close();
  // The folder and the name of the temporary file, for reading it back
  // before Commit.
  const Folder& TemporaryFolder() const { return *folder; }
  const std::string& TemporaryName() const { return temporary; }
  // The file that would be replaced, where Check found one.
  bool Replaces(FileIdentity* identity) const;
  // Renames the temporary file over the output; with OutputRules::noClobber
  // it never replaces a file, where the file system lacks a rename that
  // refuses to, by a hard link, or by a copy into a file created
  // exclusively. On failure the temporary file is removed.
  WriteResult Commit();
  // Removes the temporary file, if one is left: 0, or the reason it could
  // not be removed (it is then left, under TemporaryName()).
  int Discard();

  // Create, Write, Close and Commit in one.
  WriteResult WriteAll(const Folder& folder, const char* name, const unsigned char* bytes,
                       size_t length, const OutputRules& rules);

 private:
  WriteResult Fail(WriteStatus status, int error);
  // Forgets the last output and takes `name` in `in` as the next: 0, or
  // ENOENT for an empty name.
  int Begin(const Folder& in, const char* name, const OutputRules& given);
  // Creates the temporary file beside the output that Check passed.
  WriteResult MakeTemporary();
  // Copies the bytes from..end-1 of `source` to the same places of the
  // temporary file through *piece, memory made on first use.
  WriteResult CopyThroughMemory(InputFile& source, int64_t from, int64_t end,
                                std::unique_ptr<unsigned char[]>* piece);
  // POSIX Commit's way with noClobber, where a rename may not refuse to
  // replace (Windows' MoveFileEx always can): 0, or the reason.
  int CommitWithoutReplacing();

  OutputRules rules;
  Folder pathFolder;               // the folder of a path that Check was given
  Folder own;                      // a link's target's folder
  const Folder* folder = nullptr;  // the folder the output lies in
  std::string target;              // the output's name in it
  std::string temporary;           // "" while none exists
  bool replacing = false;
  FileIdentity replaced;
  // What the last Check was asked for: a name in a folder, or a path.
  const Folder* asked = nullptr;
  std::string askedName, askedPath;
  bool checked = false;  // and it passed
  unsigned mode = 0666;  // the permissions the new file gets
  intptr_t handle = -1;  // a descriptor, or a Windows HANDLE
};

// Where the temporary files' random names come from: `fill` is given
// `count` bytes to fill. Tests set one to make a name clash; nullptr
// restores the system's randomness.
using RandomSource = void (*)(unsigned char* bytes, size_t count);
void SetRandomSource(RandomSource fill);

}  // namespace sys

#endif  // SYS_NEW_FILE_H_
