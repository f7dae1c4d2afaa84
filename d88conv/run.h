// The whole run of d88conv, apart from the process entry point.
#ifndef D88CONV_RUN_H_
#define D88CONV_RUN_H_

namespace d88conv {

// d88conv [--image N] [--to FORMAT] [--geometry CxHxSxN] [--lossy] INPUT
// OUTPUT: writes the disks of INPUT, in whichever format of the table it is,
// as OUTPUT in the format its extension or --to names. Returns 0 when it was
// written, 1 on a usage error or a refusal (nothing is written), 2 when
// INPUT could not be read or OUTPUT not written.
int Run(int argc, char** argv);

}  // namespace d88conv

#endif  // D88CONV_RUN_H_
