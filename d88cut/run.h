// The whole run of d88cut, apart from the process entry point.
#ifndef D88CUT_RUN_H_
#define D88CUT_RUN_H_

namespace d88cut {

// What a run did, for a window of its own to say.
struct Summary {
  int filesWritten = 0;  // the files written whole or in part
  int disksCut = 0;      // the images recognised as a disk with files to cut
};

// Takes the image file named by argv[1], reports every image it recognises
// and cuts the files of the system and Excite disks into the current
// directory. Returns 0 when every file was written with all that the image
// holds for it (short and skipped files are the image's own state); 1 on a
// wrong argument count or a file that cannot be opened; 2 when the run could
// not write all that the image holds: a read failed, a file could not be
// created, written or closed or was the image, or a line was lost. A run
// starts afresh: calling it again in one process is like a new process.
int Run(int argc, char** argv);
// The same, and `summary` is set to what the run did.
int Run(int argc, char** argv, Summary* summary);

}  // namespace d88cut

#endif  // D88CUT_RUN_H_
