// The seam under the file floor: every system call that writes or reads a
// file asks first whether a test wants it to fail, so that each failure of
// the writer and the reader can be tested in this process, on every system.
// Without a plan (the programs never set one) every call is made.
#ifndef SYS_CALLS_H_
#define SYS_CALLS_H_

namespace sys {

enum class Call {
  kStat,    // asking what a name is: fstatat, GetFileAttributes
  kCreate,  // creating a file exclusively: openat O_EXCL, CreateFile CREATE_NEW
  kWrite,
  kSync,  // fsync, FlushFileBuffers
  kClose,
  kRename,  // renameat, renameat2, MoveFileEx
  kLink,    // linkat
  kUnlink,  // unlinkat, DeleteFile
  kRead,    // pread, ReadFile
};

// The error that the next call of `call` is to fail with, or 0 to make it.
using CallPlan = int (*)(Call call);

// Sets the plan for every call from now on; nullptr makes every call.
void SetCallPlan(CallPlan plan);

// 0 when `call` is to be made; otherwise the error it fails with, also set
// as errno.
int Planned(Call call);

}  // namespace sys

#endif  // SYS_CALLS_H_
