#!/usr/bin/env python3
"""Names each test that a ctest run did not run, with the reason it gave.

    not_run.py STAGE CTEST_OUTPUT LAST_TEST_LOG

CTEST_OUTPUT is what the run printed: its list "The following tests did not
run" names the tests (a fresh list, where Testing/Temporary's own lists of
them can be left from an earlier run). LAST_TEST_LOG is the
Testing/Temporary/LastTest.log that the run wrote, with each test's output:
the reason is the line that starts with "skipped: " (the tests' scripts and
the stand-ins of tests whose tool is missing), what GTEST_SKIP() printed, or
the "[  SKIPPED ] ..." lines of a test's cases that could not be set up.
Prints "STAGE: NAME: REASON" a line; nothing when every test ran.
"""

import re
import sys


def not_run(ctest_output):
    names = []
    listing = False
    for line in ctest_output.splitlines():
        line = line.rstrip("\r")
        if line.startswith("The following tests did not run:"):
            listing = True
            continue
        match = re.match(r"\s+\d+ - (.+) \((\w+)\)$", line) if listing else None
        if match:
            names.append((match.group(1), match.group(2)))
        else:
            listing = False
    return names


def outputs(log):
    """Each test's output in the log, by its name."""
    found = {}
    name, lines = None, None
    for line in log.splitlines():
        line = line.rstrip("\r")
        match = re.match(r"\d+/\d+ Test: (.+)$", line)
        if match:
            name, lines = match.group(1), None
        elif line == "Output:" and name is not None:
            lines = []
        elif line == "<end of output>" and lines is not None:
            found[name] = lines[1:]  # the first is the row of dashes
            name, lines = None, None
        elif lines is not None:
            lines.append(line)
    return found


def reason(lines):
    for index, line in enumerate(lines):
        if line.startswith("skipped: "):
            return line[len("skipped: "):]
        if line.endswith(": Skipped"):  # GTEST_SKIP() << reason
            said = []
            for following in lines[index + 1:]:
                if following.startswith("[  SKIPPED ]"):
                    break
                if following.strip():
                    said.append(following.strip())
            return " ".join(said) or "GTEST_SKIP() without a reason"
    # A case of a table that could not be set up, said as GoogleTest says a
    # skip, while the test's other cases ran; GoogleTest's own line for the
    # test ends in its time.
    cases = [line[len("[  SKIPPED ] "):] for line in lines
             if line.startswith("[  SKIPPED ] ") and not re.search(r" \(\d+ ms\)$", line)]
    if cases:
        return "; ".join(cases)
    return "no reason in its output"


def main():
    stage, ctest_output, last_test_log = sys.argv[1:]
    with open(ctest_output, encoding="utf-8", errors="replace") as file:
        names = not_run(file.read())
    if not names:
        return
    with open(last_test_log, encoding="utf-8", errors="replace") as file:
        found = outputs(file.read())
    for name, status in names:
        why = reason(found.get(name, [])) if status == "Skipped" else status.lower()
        print(f"{stage}: {name}: {why}")


if __name__ == "__main__":
    main()
