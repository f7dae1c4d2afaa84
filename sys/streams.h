// The standard streams as the process was given them. A descriptor 0, 1 or 2
// that was closed is opened on the null device before anything else, so that
// no file the run opens can become a standard stream and take its lines.
#ifndef SYS_STREAMS_H_
#define SYS_STREAMS_H_

namespace sys {

// Opens each of the standard descriptors that is closed on the null device
// and remembers which were; called once, first thing, by the entry point.
// On POSIX it also gives standard output a buffer of its own, fully
// buffered: the printer writes a terminal's lines out as they come.
void SecureStandardStreams();

// True when standard descriptor `fd` (0, 1 or 2) was closed when the process
// started: what is written to it is lost.
bool WasClosedAtStart(int fd);

}  // namespace sys

#endif  // SYS_STREAMS_H_
