#!/usr/bin/env python3
"""Repins the game's results from a build's determinism traces.

    scripts/repin.py [build folder]      (default: build/release)

Each scenario of tests/scenarios gets the line `Pinned = { digest = "...", last = "..." }`
from its trace "simrun_<name>.trace", and each trace fixture of the tests its digest (the
second argument of `vr2test::DetTrace <var>("<name>", "<digest>")`). Run the tests of that
build first; a repin is a change of the game's results and its commit says why.
Prints each pin it changes; exits 1 when a trace is missing.
"""
import hashlib
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else root / "build" / "release")
traces = build / "traces"
missing = 0


def trace(name):
    global missing
    path = traces / (name + ".trace")
    if not path.is_file():
        print(f"{path}: missing (run the tests of {build} first)")
        missing += 1
        return None
    return path.read_bytes()


for scenario in sorted((root / "tests" / "scenarios").glob("*.lua")):
    data = trace("simrun_" + scenario.stem)
    if data is None:
        continue
    lines = data.decode().splitlines()
    pin = 'Pinned = {{ digest = "{}", last = "{}" }}'.format(hashlib.md5(data).hexdigest(), lines[-1] if lines else "")
    text = scenario.read_text()
    if re.search(r"^Pinned = .*$", text, re.M):
        new = re.sub(r"^Pinned = .*$", lambda m: pin, text, count=1, flags=re.M)
    else:
        new = text.rstrip("\n") + "\n" + pin + "\n"
    if new != text:
        scenario.write_text(new)
        print(f"{scenario.relative_to(root)}: {pin}")

fixture = re.compile(r'(vr2test::DetTrace\s+\w+\(\s*"(\w+)"\s*,\s*")([0-9a-f]*)(")')
for source in sorted((root / "tests").rglob("*.cpp")):
    text = source.read_text()
    def repin(m):
        data = trace(m.group(2))
        return m.group(0) if data is None else m.group(1) + hashlib.md5(data).hexdigest() + m.group(4)
    new = fixture.sub(repin, text)
    if new != text:
        source.write_text(new)
        print(f"{source.relative_to(root)}: repinned")

sys.exit(1 if missing else 0)
