// Whether a file is a D88 container at all: a finding that d88info lists and
// d88put refuses a file with.
#ifndef DISKS_CONTAINER_H_
#define DISKS_CONTAINER_H_

#include <string>

#include "d88/d88_image.h"
#include "disks/known_disks.h"
#include "sys/status.h"

namespace disks {

// Ok when the open `image` may be a D88 file; otherwise refused with why it
// is none: "not a D88 file: 100 bytes, too few for an image header".
// Selects image 0 and may read its ID sector into `buffer`.
sys::Status CheckD88(disk::View& image, TransferBuffer buffer);

}  // namespace disks

#endif  // DISKS_CONTAINER_H_
