// A text that a command prints, in the two forms it is written in: the bytes
// it is stored as (Shift-JIS, code page 932, for d88cut's messages) that go to
// pipes and files as they are, and UTF-8 for a terminal or a console.
#ifndef TEXT_MESSAGE_H_
#define TEXT_MESSAGE_H_

namespace text {

struct Message {
  const char* shiftJis;
  const char* utf8;
};

}  // namespace text

#endif  // TEXT_MESSAGE_H_
