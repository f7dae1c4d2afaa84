// One run of d88put: the files that d88cut cuts, edited, put back where the
// cut took them from, into a new container that is otherwise the old one
// byte for byte. What the run learns lives in the object; the readers and
// the buffer are the program's.
#ifndef D88PUT_PUTTER_H_
#define D88PUT_PUTTER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/patched_source.h"
#include "disks/known_disks.h"
#include "disks/outcome.h"
#include "disks/reading.h"
#include "formats/formats.h"
#include "sys/file.h"
#include "sys/new_file.h"
#include "sys/status.h"
#include "text/printer.h"

namespace d88put {

struct PutOptions {
  std::string folder;           // where the files are read from; "" for the current directory
  std::vector<int32_t> images;  // the images to put into, in file order; empty for all
  bool dryRun = false;          // say what would be put, and write nothing
  bool verbose = false;         // a line for every file, the unchanged ones too
};

class Putter {
 public:
  Putter(disks::TransferBuffer transfer, disks::RecordBuffer recordBuffer, text::Printer& lines)
      : buffer(transfer), records(recordBuffer), printer(lines) {}

  // Reads `imagePath`, never writing it, puts the files found in the folder
  // into a copy of it and writes that as `newPath`. Returns what it came to,
  // with the words for a refusal or a failure; every refusal is made before
  // anything is written, and a put in which no file differs is refused (no
  // copy of the image is made). Notes on the way (files that look meant as
  // the disk's, flagged sectors, a temporary file left) go out as they come.
  sys::Status Run(const char* imagePath, const char* newPath, const PutOptions& options);

  // True once the last Run renamed the new file into place.
  bool Wrote() const { return wrote; }

  // True when a standard stream was the image, and got nothing.
  bool KeptOff() const { return keptOff; }

 private:
  // One file to put: where its run lies, what the image holds there now and
  // what goes there instead.
  struct Put {
    int32_t image;
    const disks::KnownDisk* disk;
    const disks::CutEntry* entry;
    disks::Outcome outcome;
    int32_t size;  // the file's bytes, at most outcome.kept
    // Unless the file is unchanged, when both are empty: where its bytes go
    // (the start of outcome.pieces), and what the run holds once put (the
    // file, then what the image has past it).
    std::vector<disk::Extent> writes;
    std::string after;
    bool unchanged;  // the file is what the image holds: nothing is written
  };

  // Opens the folder of the files: ok, or the refusal with the system's reason.
  sys::Status OpenFolder(const PutOptions& options);
  // Reads the files, plans the patches that put them into `input`, the
  // container as read, and finds what the commands read of it that the
  // files reach (`expected`); false on a refusal, or with readError set
  // where a read of the image failed.
  bool Plan(const PutOptions& options, sys::ByteSource& input,
            std::vector<disks::ReadPiece>* expected, std::vector<d88::Patch>* patches);
  // The refusal that the lines kept say, or the failure of a read of the
  // image, which alone is said.
  sys::Status Refused();
  // The known disks with files among the chosen images; false on a refusal.
  bool FindDisks(const PutOptions& options,
                 std::vector<std::pair<int32_t, const disks::KnownDisk*>>* disks);
  // Reads the files of `disks` that the folder holds; false on a refusal.
  bool ReadFiles(const PutOptions& options,
                 const std::vector<std::pair<int32_t, const disks::KnownDisk*>>& disks);
  // Where the files go: the file's bytes of each put's pieces.
  disks::Intervals Written() const;
  // Holds the container made (the copy in memory, now with the files put)
  // against the pieces of the one given that the files reach (`was`, which
  // takes the files put in place of theirs); false, naming what would
  // change, when a put reaches something else that is read.
  bool ChangesNothingElse(sys::ByteSource& made, std::vector<disks::ReadPiece>* was);
  // The line that says what was (or would be) done with `put`.
  std::string Line(const Put& put, bool dryRun) const;
  // The lines for the puts: one for each file that changes, one for the rest.
  void Report(const PutOptions& options, bool dryRun);
  // The name of the file to put that `output` would replace, shown; "" for none.
  std::string PutFileAt(const sys::NewFile& output) const;
  // `name` of the folder as the lines show it.
  std::string Shown(const char* name) const;
  // Names the files of the folder that look meant as files of `disks`.
  void SayNearNames(const std::vector<std::pair<int32_t, const disks::KnownDisk*>>& disks);
  // Keeps a line of why the put is refused or failed, for the result.
  void Say(const std::string& what);
  // The result of `kind` with the lines kept, which it takes.
  sys::Status Said(sys::Status::Kind kind, int reason = 0);

  // The image as read, and the container made as read back.
  disk::View& Image() const { return reader.GetView(); }
  disk::View& Check() const { return checker.GetView(); }

  formats::Input reader;
  formats::Input checker;
  disks::TransferBuffer buffer;
  disks::RecordBuffer records;
  text::Printer& printer;
  std::string imageName;   // as the command line gave it, shown safely
  std::string newName;     // likewise
  std::string folderName;  // the folder of the files, shown safely
  sys::Folder folder;      // the folder of the files, opened once
  std::vector<Put> puts;
  std::vector<std::string> problems;  // the lines of the result to come
  int readError = 0;                  // a read of the image that failed while planning
  bool keptOff = false;               // a standard stream is the image
  bool wrote = false;
};

}  // namespace d88put

#endif  // D88PUT_PUTTER_H_
