#include "sample/sample.h"

#include "disks/signatures.h"

namespace d88sample {

Bytes SampleContainer() {
  return Concat({FormattedDisk(disks::kSystemDiskSignature, 1).Build(),
                 FormattedDisk(disks::kExciteDiskSignature, 2).Build()});
}

}  // namespace d88sample
