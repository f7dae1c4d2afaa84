// Inside this floor: the calls on a file's descriptor that InputFile makes
// (file.cc), defined once for each system (file_posix.cc, file_windows.cc).
#ifndef SYS_FILE_INTERNAL_H_
#define SYS_FILE_INTERNAL_H_

#include <cstdint>

#include "sys/byte_source.h"
#include "sys/file.h"

namespace sys {

// Opens `name` (UTF-8 on Windows), or `name` in `folder`, read-only: the
// descriptor, or -1 with errno set.
int OpenForReading(const char* name);
int OpenForReadingIn(const Folder& folder, const char* name);
int CloseDescriptor(int fd);

// What `fd` reaches: which regular file, its size and when it last changed,
// as the system counts time; 0, or the reason (EISDIR, kNotRegularFile).
int Identify(int fd, FileIdentity* identity, int64_t* size, int64_t* modified);

// One read of the system: the bytes that arrived, 0 at the end of the file,
// or -1 with errno set.
int64_t ReadOnce(int fd, int64_t position, unsigned char* buffer, int32_t count);

// Opens `name` read-only to be read from its start to its end, waiting for
// a writer where it is a FIFO; -1 with errno set.
int OpenToStream(const char* name);

// One read where the descriptor stands (a pipe has no position), waiting for
// bytes to come: as ReadOnce.
int64_t ReadNext(int fd, unsigned char* buffer, int32_t count);

}  // namespace sys

#endif  // SYS_FILE_INTERNAL_H_
