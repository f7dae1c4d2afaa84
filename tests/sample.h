// The synthetic sample container: a system disk followed by an Excite disk,
// every sector holding bytes that name it; nothing comes from a real disk.
// make_sample writes it for the build, and the page makes it to try.
#ifndef TESTS_SAMPLE_H_
#define TESTS_SAMPLE_H_

#include "tests/image_builder.h"

namespace d88test {

Bytes SampleContainer();

}  // namespace d88test

#endif  // TESTS_SAMPLE_H_
