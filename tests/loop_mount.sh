#!/bin/sh
# A file system whose backing file is named like an output (DATA) in the
# folder d88cut cuts into, with the image inside it: d88cut replaces DATA by
# name, and the mounted file system, and the image in it, stay whole. Runs in
# a mount namespace of its own, so that no mount outlives it; exits 77
# (skipped) where a loop device cannot be mounted here.
#
#   sh loop_mount.sh D88CUT SAMPLE
set -eu
if [ "${D88CUT_IN_NAMESPACE:-}" != 1 ]; then
  command -v unshare > /dev/null && command -v mke2fs > /dev/null ||
    { echo "skipped: cannot mount a loop device here: unshare or mke2fs is missing"; exit 77; }
  unshare --mount true 2> /dev/null ||
    { echo "skipped: cannot mount a loop device here: no mount namespace (not root)"; exit 77; }
  D88CUT_IN_NAMESPACE=1 exec unshare --mount sh "$0" "$@"
fi
tool=$1
sample=$2
work=$(mktemp -d)
trap 'umount "$work/mnt" 2> /dev/null || true; rm -rf "$work"' EXIT
cd "$work"
truncate -s 8M DATA
mke2fs -q -F DATA
mkdir mnt
mount -o loop DATA mnt 2> mount.err ||
  { echo "skipped: cannot mount a loop device here: $(cat mount.err)"; exit 77; }
cp "$sample" mnt/img.d88
before=$(sha256sum < mnt/img.d88)
status=0
"$tool" mnt/img.d88 > /dev/null 2> err.txt || status=$?
after=$(sha256sum < mnt/img.d88)
umount mnt
[ "$status" -eq 0 ] || { echo "d88cut exited $status: $(cat err.txt)"; exit 1; }
[ "$before" = "$after" ] || { echo "the image inside the mounted file system changed"; exit 1; }
[ "$(stat -c %s DATA)" -eq 8192 ] || { echo "DATA is not the cut file"; exit 1; }
echo "1 passed, 0 failed"
