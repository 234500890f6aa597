#!/usr/bin/env python3
"""Repins the game's results from a build's determinism traces.

    scripts/repin.py [build folder]      (default: build/release)

Each scenario of tests/scenarios gets the line `Pinned = { digest = "...", last = "..." }`
from its trace "simrun_<name>.trace" (and a line `PinnedResumed = ...` it has, from
"simrun_<name>_resumed.trace"), and each trace fixture of the tests its digest (the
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


def pin_line(key, data):
    lines = data.decode().splitlines()
    return '{} = {{ digest = "{}", last = "{}" }}'.format(key, hashlib.md5(data).hexdigest(), lines[-1] if lines else "")


for scenario in sorted((root / "tests" / "scenarios").glob("*.lua")):
    text = scenario.read_text()
    new = text
    # "Pinned" holds the plain run; "PinnedResumed", where a scenario has it, the run that is
    # saved and loaded again (trace "simrun_<name>_resumed"), for matches a load changes.
    for key, name in (("Pinned", "simrun_" + scenario.stem), ("PinnedResumed", "simrun_" + scenario.stem + "_resumed")):
        if key != "Pinned" and not re.search(rf"^{key} = .*$", new, re.M):
            continue
        data = trace(name)
        if data is None:
            continue
        pin = pin_line(key, data)
        if re.search(rf"^{key} = .*$", new, re.M):
            new = re.sub(rf"^{key} = .*$", lambda m: pin, new, count=1, flags=re.M)
        else:
            new = new.rstrip("\n") + "\n" + pin + "\n"
        if pin not in text:
            print(f"{scenario.relative_to(root)}: {pin}")
    if new != text:
        scenario.write_text(new)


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
