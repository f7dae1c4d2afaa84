#include "sys/streams.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace sys {
namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

#ifdef _WIN32

void SecureStandardStreams() {
  // Windows hands out no small numbers for new files: nothing can land on
  // a missing standard stream, which the C runtime marks as no descriptor.
  closedAtStart[0] = _fileno(stdin) < 0 || _get_osfhandle(0) == -2;
  closedAtStart[1] = _fileno(stdout) < 0 || _get_osfhandle(1) == -2;
  closedAtStart[2] = _fileno(stderr) < 0 || _get_osfhandle(2) == -2;
}

#else

void SecureStandardStreams() {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    // The lowest free descriptor: this one, as the ones below it are open.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
    // Without a null device the descriptor stays closed, and the next file
    // opened would take it: nothing may be opened then.
    if (fcntl(fd, F_GETFD) == -1) _exit(2);
  }
}

#endif

bool WasClosedAtStart(int fd) { return fd >= 0 && fd < 3 && closedAtStart[fd]; }

}  // namespace sys
