// The process entry point lives in this floor (sys/entry.cc, linked into
// each command): on Windows it takes the command line as wide strings and
// hands it on as UTF-8, so that a file name in any script reaches the system
// whole, whatever the code page. Each command defines CommandMain.
#ifndef SYS_ENTRY_H_
#define SYS_ENTRY_H_

// The command's own main, given the arguments as UTF-8 on Windows and as the
// system's bytes elsewhere. A UTF-16 surrogate without its partner, which no
// UTF-8 can hold, arrives as the three bytes it would take: a name that
// opens no file.
int CommandMain(int argc, char** argv);

#endif  // SYS_ENTRY_H_
