// What a step came to, as one value: done, refused before anything was
// done, or failed on the way; the system's reason where it gave one, and the
// words for a person. A command prints it in one place.
#ifndef SYS_STATUS_H_
#define SYS_STATUS_H_

#include <string>
#include <utility>

namespace sys {

struct Status {
  enum class Kind { kOk, kRefused, kFailed };
  Kind kind = Kind::kOk;
  int code = 0;         // errno or one of sys/file.h's reasons; 0 for none
  std::string message;  // the lines for a person, '\n' between them; "" when all went well

  bool ok() const { return kind == Kind::kOk; }
};

// A refusal with the words of why, and the system's reason where it gave one.
inline Status Refused(std::string why, int code = 0) {
  return {Status::Kind::kRefused, code, std::move(why)};
}

}  // namespace sys

#endif  // SYS_STATUS_H_
