// The exit statuses of every command, by what they mean. The numbers are the
// ones the manual pages document; what makes each command give which is
// said in its own manual page.
#ifndef CLI_EXIT_STATUS_H_
#define CLI_EXIT_STATUS_H_

#include "sys/status.h"

namespace cli {

enum ExitStatus : int {
  kExitSuccess = 0,
  // A usage error or a refusal, a file that is not there or is no D88 file
  // (and for d88info a read or a line that failed): nothing more was done.
  kExitRefused = 1,
  // d88cut and d88put: what was asked for could not be done whole (a read
  // or a write failed, a line was lost).
  kExitIncomplete = 2,
};

// The exit status that `status` calls for: 0, 1 for a refusal, 2 for a failure.
inline ExitStatus ExitOf(const sys::Status& status) {
  switch (status.kind) {
    case sys::Status::Kind::kOk:
      return kExitSuccess;
    case sys::Status::Kind::kRefused:
      return kExitRefused;
    case sys::Status::Kind::kFailed:
      break;
  }
  return kExitIncomplete;
}

}  // namespace cli

#endif  // CLI_EXIT_STATUS_H_
