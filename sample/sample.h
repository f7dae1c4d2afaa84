// The synthetic sample container: a system disk followed by an Excite disk,
// every sector holding bytes that name it; nothing comes from a real disk.
// make_sample writes it for the build, and the page makes it to try.
#ifndef SAMPLE_SAMPLE_H_
#define SAMPLE_SAMPLE_H_

#include "sample/image_builder.h"

namespace d88sample {

Bytes SampleContainer();

}  // namespace d88sample

#endif  // SAMPLE_SAMPLE_H_
