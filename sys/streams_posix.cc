#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "sys/streams.h"

namespace sys {
namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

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

bool WasClosedAtStart(int fd) { return fd >= 0 && fd < 3 && closedAtStart[fd]; }

}  // namespace sys
