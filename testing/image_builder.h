// The shipped image builder (sample/image_builder.h), its names taken into
// the tests' namespace, where every test, fuzz target and benchmark builds
// its containers with it.
#ifndef TESTING_IMAGE_BUILDER_H_
#define TESTING_IMAGE_BUILDER_H_

#include "sample/image_builder.h"

namespace d88test {

using namespace d88sample;  // NOLINT(google-build-using-namespace): the builder is the tests' own

}  // namespace d88test

#endif  // TESTING_IMAGE_BUILDER_H_
