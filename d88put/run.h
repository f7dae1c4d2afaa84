// The whole run of d88put, apart from the process entry point.
#ifndef D88PUT_RUN_H_
#define D88PUT_RUN_H_

namespace d88put {

// d88put [-C DIR] [--image N]... [--dry-run] IMAGE.d88 NEW.d88: puts the files
// that d88cut cuts from IMAGE.d88, as DIR holds them, back into a copy of it
// written as NEW.d88. Returns 0 when they were put (or would be, with
// --dry-run), 1 on a usage error or a refusal (nothing is written), 2 when
// IMAGE.d88 could not be read or NEW.d88 not written.
int Run(int argc, char** argv);

}  // namespace d88put

#endif  // D88PUT_RUN_H_
