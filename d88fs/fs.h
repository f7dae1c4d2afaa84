// One run of d88fs: the files of the images of one container that a file
// system of the table reads, listed, taken out, put back or removed. The container is only
// read; a put or a removal writes a new one, which is the old one but for
// the sectors of the files, the directory and the FAT it changes, in the
// format put::Run chooses for it (NEW's extension's, or the container's).
#ifndef D88FS_FS_H_
#define D88FS_FS_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "d88/patched_source.h"
#include "formats/formats.h"
#include "fs/file_system.h"
#include "sys/file.h"
#include "sys/new_file.h"
#include "sys/status.h"
#include "text/printer.h"

namespace d88fs {

struct FsOptions {
  int32_t image = -1;  // the one image to work on; -1 for each that is a volume
  bool json = false;   // ls: the JSON document
  bool all = false;    // ls: deleted entries too
  std::string folder;  // get: where the files go; "" for the current directory
  bool noClobber = false;
  std::string as;    // put: the name of the one file; "" for its own
  std::string kind;  // put: one of the file system's kinds; "" to keep
  bool force = false;
  bool rewriteFlagged = false;   // put, rm, mv, attr: a flagged directory or FAT sector, as normal
  int readOnly = -1;             // attr: 1 to mark the file read-only, 0 to clear it, -1 to keep
  bool text = false;             // get, cat, put: text in the host's form (fs/text_form.h)
  bool utf8 = false;             // with text: UTF-8 on the host, Shift-JIS on the disk
  uint8_t fill = 0;              // get, cat: what a sector that cannot be read is given as
  int32_t load = -1, exec = -1;  // put: the files' addresses (0-0xFFFF); -1 keeps them
  // --fs: the one file system the images are read as; nullptr for each
  // that takes them, where only one does.
  const fs::FileSystem* system = nullptr;
};

class Fs {
 public:
  explicit Fs(text::Printer& lines) : printer(lines) {}

  // Each returns what it came to: a refusal is made before anything is
  // written; the disks' own damage is said on the way and fails nothing.
  sys::Status List(const char* imagePath, const FsOptions& options);
  sys::Status Get(const char* imagePath, const std::vector<const char*>& names,
                  const FsOptions& options);
  // Writes the bytes of each file that `names` choose to standard output,
  // as they are, in the order of the names.
  sys::Status Cat(const char* imagePath, const std::vector<const char*>& names,
                  const FsOptions& options);
  sys::Status Put(const char* imagePath, const char* newPath, const std::vector<const char*>& files,
                  const FsOptions& options);
  sys::Status Remove(const char* imagePath, const char* newPath,
                     const std::vector<const char*>& names, const FsOptions& options);

  // Writes NEW: IMAGE with the file `names[0]` renamed `names[1]`.
  sys::Status Rename(const char* imagePath, const char* newPath,
                     const std::vector<const char*>& names, const FsOptions& options);
  // Writes NEW: IMAGE with the kind and read-only mark of the file
  // `names[0]` as the options say.
  sys::Status SetAttribute(const char* imagePath, const char* newPath,
                           const std::vector<const char*>& names, const FsOptions& options);

  // True once a put or a removal renamed the new file into place.
  bool Wrote() const { return wrote; }
  // True when a standard stream was the image, and got nothing.
  bool KeptOff() const { return keptOff; }

 private:
  // An image of the container that is a volume, as read.
  struct Found {
    int32_t index;
    std::unique_ptr<fs::Volume> volume;
  };
  // What a put or a removal is given to do on the volume: ok, or refused
  // or failed with why.
  using Edits = sys::Status (Fs::*)(fs::Editor& editor, const std::vector<const char*>& args,
                                    const FsOptions& options);

  // Opens `imagePath` into `input`; false (the line kept) when it cannot be.
  bool OpenInput(const char* imagePath, sys::InputFile* input);
  // How ls, get and cat read `imagePath`: in any format of the table, a
  // dump's geometry settled by its name as well as its size.
  static formats::Reading AnyFormat(const char* imagePath);
  // Reads the volumes among the chosen images of `source`, read as
  // `reading` says, the others' reasons into `others`; false (the lines
  // kept) when there is none.
  bool FindVolumes(sys::ByteSource& source, const formats::Reading& reading,
                   const FsOptions& options, std::vector<Found>* volumes);
  // The file's bytes as --text gives them to the host, and a line for what
  // that form drops; `read` as it is without --text.
  fs::FileRead AsGiven(const std::string& shown, fs::FileRead read, const FsOptions& options);
  // Says what of a file that was written is amiss on the disk; `fillByte`
  // is what filled the sectors that could not be read.
  void SayDamage(const std::string& shown, const fs::Entry& entry, const fs::FileRead& read,
                 uint8_t fillByte);
  void SayNotes(const Found& found);
  // get -a: writes what is left of the deleted `entry`, and says what is lost.
  void Recover(const fs::Volume& volume, const fs::Entry& entry, const sys::Folder& folder,
               const std::string& shown, const std::string& name, const FsOptions& options);
  // The files in use of each volume that `names` (names and patterns)
  // choose, into `wanted`; a name that chooses none is said.
  void Choose(const std::vector<Found>& volumes, const std::vector<const char*>& names,
              std::vector<std::set<const fs::Entry*>>* wanted, bool deleted = false);
  void ListText(const std::vector<Found>& volumes, const FsOptions& options);
  void ListJson(sys::ByteSource& input, const std::vector<Found>& volumes,
                const FsOptions& options);
  // The digests of image `index`'s bytes: its span in the container, or
  // all of `input` where that is of a format of one disk.
  std::string ImageDigests(sys::ByteSource& input, int32_t index);
  // Writes one file into `folder`; false when the host failed it.
  // Where `when` is given, the file gets it as its modification time.
  bool WriteFile(const sys::Folder& folder, const std::string& shown, const std::string& name,
                 const fs::FileRead& read, const FsOptions& options,
                 const fs::DateTime* when = nullptr);
  // The host folder `path` ("DIR/SUB") in `base`, made where it is not
  // there, into *folder: 0, or the reason.
  int FolderFor(const sys::Folder& base, const std::string& path, sys::Folder* folder);
  // Put and rm: the one sequence of a put (put::Run) with `edits` as the
  // plan, done on the one volume and held against what the files of every
  // volume read.
  sys::Status Edit(const char* imagePath, const char* newPath, const std::vector<const char*>& args,
                   const FsOptions& options, Edits edits);
  // The one of `files` that `output` would replace, shown; "" for none.
  std::string FileToPut(const sys::NewFile& output, const std::vector<const char*>& files) const;
  // Finds the volume of `source`, the container as read, into `volumes`,
  // does `edits` on it with a new `editor` and plans the patches they make.
  sys::Status PlanEdit(sys::ByteSource& source, const std::vector<const char*>& args,
                       const FsOptions& options, Edits edits, std::vector<Found>* volumes,
                       std::unique_ptr<fs::Editor>* editor, std::vector<d88::Patch>* patches);
  sys::Status PutFiles(fs::Editor& editor, const std::vector<const char*>& files,
                       const FsOptions& options);
  sys::Status RemoveFiles(fs::Editor& editor, const std::vector<const char*>& names,
                          const FsOptions& options);
  sys::Status RenameFile(fs::Editor& editor, const std::vector<const char*>& names,
                         const FsOptions& options);
  sys::Status ChangeAttribute(fs::Editor& editor, const std::vector<const char*>& names,
                              const FsOptions& options);
  // The stored name of the one file in use that `name` names on the volume
  // `editor` edits; refused (with a hint where one differs only in case).
  sys::Status OneFile(const fs::Editor& editor, const char* name, fs::StoredName* stored);
  // Ok when every file of the volumes that read whole from the container
  // reads the same from `made` (the target's files as the editor made
  // them); refused with the file that would change, or failed where a read
  // of `made` failed.
  sys::Status ChangesNothingElse(const std::vector<Found>& volumes, const fs::Editor& editor,
                                 sys::ByteSource& made);
  // Refused where `writes` rewrite a sector that the image flags (one of
  // `flagged`: the volume's own and its files'), unless the options ask for
  // it: then the patches that clear its flags join `patches`, and a line
  // says so.
  sys::Status FlaggedWrites(const std::vector<fs::FlaggedMetadata>& flagged,
                            const std::vector<fs::SectorWrite>& writes, const FsOptions& options,
                            std::vector<d88::Patch>* patches);
  // The end of a put or a removal whose read of the image failed: that alone
  // is said.
  sys::Status CannotRead(int error);
  void Reset();
  // Notes a failure of the host's that the run goes on after.
  void Fail(int reason);
  // The end of ls and get: a failed read or write, or all well.
  sys::Status Finished();
  // The end of a run that found no volume: a refusal, or the failed read
  // that kept it from finding one.
  sys::Status NoVolume();
  void Say(const std::string& what) { problems.push_back(what); }
  sys::Status Said(sys::Status::Kind kind, int reason = 0);

  // The image as read, and the container made as read back.
  disk::View& Image() const { return reader.GetView(); }
  disk::View& Check() const { return checker.GetView(); }

  formats::Input reader;
  formats::Input checker;
  text::Printer& printer;
  std::string imageName;  // as the command line gave it, shown safely
  std::vector<std::string> problems;
  std::vector<std::string> done;  // put's and rm's lines, said once the new file is written
  // What each file put was given, padded to its sectors, for the check.
  std::vector<std::pair<fs::StoredName, std::vector<uint8_t>>> given;
  // What each file that reads whole read before the edit, by image and slot.
  std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> wholeBefore;
  std::vector<std::pair<int32_t, std::string>> others;  // images that are no volume, and why
  bool putting = false;  // the edit is a put, not a removal or a change of an entry
  int32_t target = -1;   // the image edited
  int readError = 0;     // a read of the container that failed
  int failure = 0;       // the first failure of the host's
  bool failed = false;
  bool keptOff = false;
  bool wrote = false;
};

}  // namespace d88fs

#endif  // D88FS_FS_H_
