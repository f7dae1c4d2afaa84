// The whole run of d88info, apart from the process entry point.
#ifndef D88INFO_RUN_H_
#define D88INFO_RUN_H_

namespace d88info {

// Lists, for each file named on the command line, its images, their tracks,
// the ID sector and the disk it makes, and what d88cut would cut from a
// system or Excite disk. Writes no file. Returns 0 when every file could be
// read, 1 on a usage error or when any could not.
int Run(int argc, char** argv);

// Writes out and closes standard output at the end of the process; returns
// `status`, or 1 when the output could not be written (reported on standard
// error).
int Finish(int status);

}  // namespace d88info

#endif  // D88INFO_RUN_H_
