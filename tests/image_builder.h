// The shipped image builder (sample/image_builder.h), its names taken into
// the tests' namespace, where every test and fuzz target builds its
// containers with it.
#ifndef TESTS_IMAGE_BUILDER_H_
#define TESTS_IMAGE_BUILDER_H_

#include "sample/image_builder.h"

namespace d88test {

using namespace d88sample;  // NOLINT(google-build-using-namespace): the builder is the tests' own

}  // namespace d88test

#endif  // TESTS_IMAGE_BUILDER_H_
