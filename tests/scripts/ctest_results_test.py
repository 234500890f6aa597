#!/usr/bin/env python3
"""Tests of scripts/ctest_results.awk: the counts and the named failures of a ctest run.

ctest runs a small set of made-up tests in a temporary folder (programs that print what a
GoogleTest program prints, crash, leak, time out, miss a required pattern or are skipped), and
the script reads the log that run left.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "ctest_results.awk")

# name -> (shell text, extra test properties)
TESTS = {
    "plain": ("echo fine", ""),
    # The second case's own output ends without a new line.
    "cases_pass": (r"printf '[ RUN      ] A.X\n[       OK ] A.X (1 ms)\n[ RUN      ] A.Y\n"
                   r"//[       OK ] A.Y (1 ms)\n[==========] 2 tests from 1 test suite ran. (3 ms total)\n'", ""),
    "case_fails": (r"printf '[ RUN      ] A.B\n[  FAILED  ] A.B (3 ms)\n[ RUN      ] P/A.C/1\n"
                   r"[  FAILED  ] P/A.C/1, where GetParam() = 4 (0 ms)\n[ RUN      ] A.D\n[       OK ] A.D (1 ms)\n"
                   r"[==========] 3 tests from 2 test suites ran. (3 ms total)\n[  FAILED  ] A.B\n'; exit 1", ""),
    "crash": (r"printf '[ RUN      ] A.E\n[       OK ] A.E (1 ms)\n[ RUN      ] A.C\n"
              r"SUMMARY: AddressSanitizer: heap-buffer-overflow x.cpp:3 in f\n'; kill -SEGV $$", ""),
    "leak": (r"printf '[ RUN      ] L.A\n[       OK ] L.A (1 ms)\n[==========] 1 test from 1 test suite ran. (3 ms total)\n"
             r"SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).\n'; exit 1", ""),
    "hangs": ("sleep 30", "TIMEOUT 1"),
    "no_pattern": ("echo nope", 'PASS_REGULAR_EXPRESSION "yes"'),
    "pattern": ("echo yes", 'PASS_REGULAR_EXPRESSION "yes"'),
    "skipped": ("echo no display", 'SKIP_REGULAR_EXPRESSION "no display"'),
}


class CtestResultsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="vr2-ctest-results-")
        lines = []
        for name, (text, props) in TESTS.items():
            quoted = text.replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$")
            lines.append(f'add_test({name} sh -c "{quoted}")')
            if props:
                lines.append(f"set_tests_properties({name} PROPERTIES {props})")
        with open(os.path.join(cls.work.name, "CTestTestfile.cmake"), "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([ARGS.ctest, "-j4"], cwd=cls.work.name, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        log = os.path.join(cls.work.name, "Testing", "Temporary", "LastTest.log")
        out = subprocess.run(["awk", "-f", SCRIPT, "-v", "where=build/x", log], check=True,
                             capture_output=True, text=True).stdout.splitlines()
        cls.counts = out[0]
        cls.notes = out[1:]

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_counts_each_case_and_each_other_test(self):
        # Passed: plain, the two cases, A.D, A.E, L.A, pattern. Failed: two cases, the crash,
        # the leak, the hang and the missing pattern. The skipped test counts in neither.
        self.assertEqual(self.counts, "7 6")

    def test_names_every_failure(self):
        self.assertEqual(sorted(self.notes), sorted([
            "build/x case_fails: A.B",
            "build/x case_fails: P/A.C/1, where GetParam() = 4",
            "build/x crash: A.C (stopped in it: SUMMARY: AddressSanitizer: heap-buffer-overflow x.cpp:3 in f)",
            "build/x leak: its cases passed, the process failed: "
            "SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).",
            "build/x hangs: failed (see its output)",
            "build/x no_pattern: Required regular expression not found. Regex=[yes",
        ]))

    def test_an_empty_log_is_an_error(self):
        with tempfile.NamedTemporaryFile("w") as f:
            f.write("Start testing: Dec 17 09:42 UTC\nEnd testing: Dec 17 09:42 UTC\n")
            f.flush()
            result = subprocess.run(["awk", "-f", SCRIPT, f.name], capture_output=True)
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
