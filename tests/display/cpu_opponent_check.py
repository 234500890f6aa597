#!/usr/bin/env python3
"""The program started on the bundled level as a player starts a skirmish against the computer:
"vr2 -load TwinRocks" makes the open slot a computer player that plays the bundled script.

    cpu_opponent_check.py <vr2> <data folder> <work folder> [<frames>]

A copy of the program in the work folder (its preferences, profiles and logs kept there) plays
with an input script that does nothing, drawing its frames and stepping the game at least once a
frame ("-superTurbo"); once the picture of frame 1800 is written, the program is interrupted as
Ctrl-C in a terminal does. Then: the program ended with status 0 and its match reached 3 minutes
of game time (frame 1800, or <frames> when given, by the match's own last line); by the match's own log of executed
orders (the orders the recorder keeps), the computer opponent (player 1) sent its collectors to harvest within those
frames; its AI log opens with its seed and has no error line. Exits 0 when all hold, 77 without a display, 1 otherwise.
"""
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import time

FRAMES = 1800  # 3 minutes of game time at 10 steps a second, unless the command line names fewer
RESOURCE_ORDER = 5  # the order type of a harvest


def fail(message, output=""):
    print(message)
    if output:
        print(output[-4000:])
    sys.exit(1)


def main():
    global FRAMES
    if len(sys.argv) not in (4, 5):
        print(__doc__)
        return 2
    if len(sys.argv) == 5:
        FRAMES = int(sys.argv[4])
    if not os.environ.get("DISPLAY"):
        print("no display")
        return 77
    program, data, work = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    bindir = work / "bin"
    frames = work / "frames"
    bindir.mkdir(parents=True)
    frames.mkdir()
    copy = bindir / program.name
    try:
        os.link(program, copy)
    except OSError:
        shutil.copy2(program, copy)
    (bindir / "data").symlink_to(data.resolve())
    # The launcher's preferences: start the game without asking.
    prefs = bytearray(20)
    prefs[7] = 0x08
    (bindir / ".prefs").write_bytes(bytes(prefs))
    # Nothing but the cursor at rest, long past the frame looked at.
    script = work / "idle.txt"
    script.write_text("1 0.5 0.5 0 0\n%d 0.5 0.5 0 0\n" % (FRAMES * 3))
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    env.pop("VR2_OFFSCREEN", None)
    env.pop("VR2_Root", None)
    log = open(work / "output.txt", "w+")
    child = subprocess.Popen(
        [str(copy), "-w", "320", "-h", "240", "-load", "TwinRocks", "-superTurbo", "-input", str(script), "-frames",
         str(frames), "-every", str(FRAMES)],
        cwd=bindir, env=env, stdout=log, stderr=subprocess.STDOUT)
    picture = frames / ("frame%05d.tga" % FRAMES)
    while child.poll() is None and not picture.exists():
        time.sleep(0.5)
    if child.poll() is not None:
        log.seek(0)
        fail("the program ended before frame %d (status %d)" % (FRAMES, child.returncode), log.read())
    child.send_signal(signal.SIGINT)
    try:
        status = child.wait(timeout=120)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        fail("the program did not end after the interrupt")
    log.seek(0)
    output = log.read()
    if status != 0:
        fail("the interrupted program ended with status %d" % status, output)
    # The game steps at least once per drawn frame (-superTurbo): the match's own last frame
    # tells how far it went.
    end = re.search(r"GameObj: the match ends at frame (\d+)", output)
    if not end or int(end.group(1)) < FRAMES:
        fail("the match did not reach frame %d" % FRAMES, output)

    logs = list(work.rglob("LogFiles"))
    if not logs:
        fail("no log folder", output)
    orders = sorted(logs[0].glob("frameorders.*"))
    ailogs = sorted(logs[0].glob("ailog1.*"))
    if not orders or not ailogs:
        fail("missing logs: %s" % sorted(p.name for p in logs[0].iterdir()), output)
    harvest = None
    frame = 0
    for line in orders[-1].read_text(errors="replace").splitlines():
        m = re.match(r"Frame number (\d+):", line)
        if m:
            frame = int(m.group(1))
            continue
        m = re.match(r"\s*Player 1, Order ([0-9A-F]+):", line)
        if m and int(m.group(1), 16) == RESOURCE_ORDER and frame <= FRAMES:
            harvest = frame
            break
    if harvest is None:
        fail("the computer opponent sent no collector to harvest within %d frames" % FRAMES)
    ai = ailogs[-1].read_text(errors="replace").splitlines()
    if not ai or "RandSeed:" not in ai[0]:
        fail("the AI log does not open with the seed: %s" % ai[:1])
    errors = [line for line in ai if "error" in line.lower()]
    if errors:
        fail("the AI log has error lines:\n" + "\n".join(errors[:10]))
    print("the computer opponent sent its collectors to harvest at frame %d; AI log of %d lines" % (harvest, len(ai)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
