// One run of d88cut: recognising each image of the open container and
// cutting the files of the system and Excite disks. What the run learns
// lives in the object; the reader and the transfer buffer are the program's.
#ifndef D88CUT_CUTTER_H_
#define D88CUT_CUTTER_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "disks/known_disks.h"
#include "sys/file.h"
#include "sys/new_file.h"
#include "text/printer.h"

namespace d88cut {

// What the command line asks of the cut beside the image.
struct CutOptions {
  bool noClobber = false;  // leave a file that is already there as it is
};

class Cutter {
 public:
  // `image` is open; the files are written into `folder`, which is open.
  // Lines go through `printer`.
  Cutter(d88::D88Image& reader, disks::TransferBuffer transfer, const sys::Folder& into,
         text::Printer& lines, CutOptions given = {})
      : image(reader), buffer(transfer), folder(into), printer(lines), options(given) {}

  // Reports a header that could not be read, which ended the index.
  void ReportIndexError();

  // Reports image `index` if it is one of the known disks and cuts its files.
  void CutImage(int32_t index);

  // Reads `run` into the buffer and writes the bytes it keeps (its `size`
  // bytes after the first `skip`) to the file `name`, announcing it on
  // standard output. A run that stops short writes only the bytes that were
  // read, and says so on standard error. False when the first sector cannot
  // be read: then nothing is printed on standard output and no file is
  // touched, though a read failure is reported. False also when `name` is
  // the image, which is left alone, or cannot be created or written; these
  // are reported on standard error and leave the run incomplete. A file
  // written that holds sectors the image flags is said to on standard error.
  // With CutOptions::noClobber a file that is there is left, which is said
  // on standard error instead of the announcement.
  bool CutFile(const char* name, const disks::SectorRun& run);

  // Cuts every entry of `table` before its terminator, whatever each cut gives.
  void CutFiles(const disks::CutEntry* table);

  // Something that the image holds was not written: a read failed, a file
  // could not be created, written or closed or was the image, or a message
  // of the run's own was lost.
  bool Incomplete() const { return incomplete || printer.ErrorLost(); }

  // The files written, and the images recognised as disks with files, so far.
  int FilesWritten() const { return filesWritten; }
  int DisksCut() const { return disksCut; }

 private:
  // Reports the run's first read failure, the first time one is seen.
  void ReportReadError(int error);

  d88::D88Image& image;
  // Says that a temporary file was left, where `written` says one was.
  void ReportLeft(const sys::WriteResult& written);

  disks::TransferBuffer buffer;
  const sys::Folder& folder;
  text::Printer& printer;
  CutOptions options;
  bool readFailureReported = false;
  bool incomplete = false;
  int filesWritten = 0;
  int disksCut = 0;
};

}  // namespace d88cut

#endif  // D88CUT_CUTTER_H_
