# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
"""What the self-tests of the release checks share: each planted fault must
make the check fail with its message."""
import sys


def caught(planted):
    """planted: (what, message, run) with run() -> a finished check. Prints
    each fault caught and returns what was not."""
    failures = []
    for what, message, run in planted:
        result = run()
        if result.returncode == 0 or message not in result.stderr:
            failures.append(f"{what}: the check did not fail with \"{message}\" "
                            f"(exit {result.returncode}):\n{result.stderr}")
        else:
            print(f"caught {what}: {result.stderr.strip().splitlines()[0]}")
    return failures


def report(failures):
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0
