// The whole run of d88fs, apart from the process entry point.
#ifndef D88FS_RUN_H_
#define D88FS_RUN_H_

namespace d88fs {

// d88fs ls|get|put|rm ...: lists, takes out, puts back or removes the files
// of the disk BASIC (FAT8) images of a container. Returns 0 when all was
// done (the disks' own damage said, and no failure), 1 on a usage error or a
// refusal (nothing was written), 2 when the container could not be read or
// a file not written, or a line was lost.
int Run(int argc, char** argv);

}  // namespace d88fs

#endif  // D88FS_RUN_H_
