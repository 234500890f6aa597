#!/usr/bin/env python3
"""Runs savedump on a save simrun writes (a match saved after its second frame, kept with
-keepsave) and checks that it prints the header, a CRC that matches and the chunk names; then
on damaged copies of it: a changed byte fails the CRC check, a cut file and a file that is no
save have no header, and a missing file cannot be read. Each refusal ends with status 1.

savedump_check.py <simrun> <savedump> <data folder> <scenario.lua> <work folder>
"""
import gzip
import os
import re
import shutil
import subprocess
import sys


def run(args):
    done = subprocess.run(args, capture_output=True, text=True, errors="replace")
    return done.returncode, done.stdout, done.stderr


def fail(message):
    print(message)
    sys.exit(1)


def expect_refused(savedump, path, pattern, what):
    status, out, err = run([savedump, path])
    if status != 1 or not re.search(pattern, out + err, re.M):
        fail(f"{what}: savedump should refuse it with /{pattern}/ and status 1, "
             f"got {status}:\n{out}{err}")
    print(f"{what}: refused")


def main():
    simrun, savedump, data, scenario, work = sys.argv[1:6]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    save = os.path.join(work, "kept.sav")
    status, _, err = run([simrun, "-datapath", data, "-resume", "2", "-keepsave", save, scenario])
    if status != 0 or not os.path.isfile(save):
        fail(f"simrun -resume 2 -keepsave did not keep its save ({status}):\n{err}")

    status, out, err = run([savedump, save])
    header = re.search(r"^header: finished 1, save type 0, CRC ([0-9A-F]{8})$", out, re.M)
    crc = re.search(r"^CRC of the bytes: ([0-9A-F]{8}) \(matches\)$", out, re.M)
    if status != 0 or not header or not crc or header.group(1) != crc.group(1):
        fail(f"savedump of a whole save: status {status}, no finished header with a matching CRC:\n{out}{err}")
    # The game set-up and the session's chunk open the file, and the world follows.
    names = re.findall(r"^(\S+)$", out, re.M)
    for chunk in ("GameSettings", "GameObj", "Universe"):
        if chunk not in names:
            fail(f"savedump lists no chunk {chunk} at the top level:\n{out}")
    if names.index("GameSettings") > names.index("GameObj"):
        fail(f"savedump lists the chunks out of order:\n{out}")
    print(f"{save}: header, CRC {crc.group(1)} and {len(names)} top-level names")

    with gzip.open(save, "rb") as f:
        plain = bytearray(f.read())
    # A byte of the world's data changed: the header is intact, the CRC is not.
    at = plain.find(b"Universe:")
    if at < 0:
        fail("the save holds no chunk Universe")
    at += len(b"Universe:") + 8
    plain[at] ^= 0x5A
    changed = os.path.join(work, "changed.sav")
    with gzip.open(changed, "wb") as f:
        f.write(plain)
    expect_refused(savedump, changed, r"^CRC of the bytes: [0-9A-F]{8} \(DOES NOT MATCH\)$", "a changed byte")

    with open(save, "rb") as f:
        whole = f.read()
    cut = os.path.join(work, "cut.sav")
    with open(cut, "wb") as f:
        f.write(whole[: len(whole) // 2])
    expect_refused(savedump, cut, r"^no header: Savegame corrupted:  Couldn't find the header!$", "a cut file")

    other = os.path.join(work, "other.sav")
    with open(other, "w") as f:
        f.write("Steps = 5\n")
    expect_refused(savedump, other, r"^no header: Savegame corrupted:  Couldn't find the header!$", "no save")

    expect_refused(savedump, os.path.join(work, "missing.sav"), r"^savedump: .*missing\.sav cannot be read$",
                   "a missing file")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
