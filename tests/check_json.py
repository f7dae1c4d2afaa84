#!/usr/bin/env python3
"""Runs d88info --json (and with --tracks) on every file named, or in the
folders named, and checks each document with a real JSON parser: valid
UTF-8, RFC 8259, and the keys that the format promises.

    check_json.py D88INFO FILE_OR_FOLDER...
"""
import json
import os
import subprocess
import sys

FILE_KEYS = {"path", "path_hex", "format", "error", "images", "problems", "more_images"}
IMAGE_KEYS = {"index", "name", "name_hex", "media", "offset", "size", "write_protected",
              "tracks", "absent_tracks", "id_sector", "disk", "files", "problems",
              "content_sha1", "raw_dump"}
CUT_KEYS = {"name", "verdict", "bytes", "size", "stop", "flagged"}
DISKS = {"system", "excite", "user", "unknown", "none"}


def check(document, path):
    assert document["version"] == 1, "version"
    assert len(document["files"]) == 1, "one file"
    entry = document["files"][0]
    assert FILE_KEYS <= set(entry), "file keys: %s" % sorted(FILE_KEYS - set(entry))
    for image in entry["images"]:
        assert IMAGE_KEYS <= set(image), "image keys: %s" % sorted(IMAGE_KEYS - set(image))
        assert image["disk"] in DISKS, image["disk"]
        bytes.fromhex(image["name_hex"])
        for cut in image["files"]:
            assert CUT_KEYS <= set(cut), "file keys: %s" % sorted(CUT_KEYS - set(cut))
            assert cut["verdict"] in ("whole", "short", "skipped"), cut["verdict"]
            assert 0 <= cut["bytes"] <= cut["size"]
            assert (cut["verdict"] == "whole") == (cut["bytes"] == cut["size"])


def main():
    tool, targets = sys.argv[1], sys.argv[2:]
    paths = []
    for target in targets:
        if os.path.isdir(target):
            paths += sorted(os.path.join(target, name) for name in os.listdir(target))
        elif os.path.exists(target):
            paths.append(target)
    passed = failed = 0
    for path in paths:
        for options in (["--json"], ["--json", "--tracks"]):
            run = subprocess.run([tool] + options + [path], stdout=subprocess.PIPE, check=False)
            try:
                check(json.loads(run.stdout.decode("utf-8")), path)
                passed += 1
            except (ValueError, AssertionError, KeyError, TypeError) as error:
                failed += 1
                print("%s %s: %s" % (path, " ".join(options), error))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
