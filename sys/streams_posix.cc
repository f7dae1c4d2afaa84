#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "sys/streams.h"

namespace sys {
namespace {

bool closedAtStart[3] = {false, false, false};

// Standard output's buffer, given before anything is written, so that the C
// library need not ask the descriptor what it is (a stat and a terminal
// query) to size one; the printer writes a terminal's lines out one by one.
char outputBuffer[BUFSIZ];

// True when descriptor `fd` is open.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

void SecureStandardStreams() {
  // One question for all three: poll marks a descriptor that is not open
  // (POLLNVAL) and, with no events asked and no wait, returns at once.
  pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const bool polled = poll(streams, 3, 0) >= 0;
  for (int fd = 0; fd < 3; ++fd) {
    const bool open = polled ? (streams[fd].revents & POLLNVAL) == 0 : IsOpen(fd);
    if (open) continue;
    closedAtStart[fd] = true;
    // The lowest free descriptor: this one, as the ones below it are open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
    // Without a null device the descriptor stays closed, and the next file
    // opened would take it: nothing may be opened then.
    if (!IsOpen(fd)) _exit(2);
  }
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
}

bool WasClosedAtStart(int fd) { return fd >= 0 && fd < 3 && closedAtStart[fd]; }

}  // namespace sys
