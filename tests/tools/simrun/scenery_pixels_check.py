#!/usr/bin/env python3
"""Draws the small level "Specks" with simrun -frames and reads its scenery back from the last
picture: the nebula, the two dust clouds and the cloud each show in their own colour at their
projected places, the pebble near the camera is drawn as its rock, the one on the fleets' plane
as a dot, the one beyond the dots' reach not at all, and the space between them stays black (the
level has no backdrop).

The places are projected as simrun's picture camera is chosen: above the middle of the fleets'
start places (the origin), looking down with north (-z) up, a vertical field of 70 degrees,
(3000 + 2000) / tan 35 degrees high.

Prints "no display" (the test is then skipped) without an X display.

scenery_pixels_check.py <simrun> <data folder> <level file> <scenario.lua> <work folder>
"""
import math
import os
import shutil
import subprocess
import sys

from fleets_pixels_check import read_targa_rows

WIDTH, HEIGHT = 800, 600
HALF = math.tan(math.radians(35.0))
EYE_Y = (3000.0 + 2000.0) / HALF


def fail(message):
    print(message)
    sys.exit(1)


def project(x, y, z):
    """World place -> (column, row from the top) of the picture."""
    scale = (HEIGHT / 2.0) / ((EYE_Y - y) * HALF)
    return round(WIDTH / 2.0 + x * scale), round(HEIGHT / 2.0 + z * scale)


def around(rows, place, reach):
    x, y = place
    return [rows[j][i] for j in range(y - reach, y + reach + 1) for i in range(x - reach, x + reach + 1)]


def mean(pixels):
    return tuple(sum(p[k] for p in pixels) / len(pixels) for k in range(3))


def main():
    simrun, data, level, scenario, work = sys.argv[1:6]
    if not os.environ.get("DISPLAY"):
        print("no display")
        return
    shutil.rmtree(work, ignore_errors=True)
    # The run tree's archives and the level as a loose file beside them.
    tree = os.path.join(work, "data")
    levels = os.path.join(tree, "LevelData", "Multiplayer", "Skirmish")
    os.makedirs(levels)
    for name in os.listdir(data):
        os.symlink(os.path.abspath(os.path.join(data, name)), os.path.join(tree, name))
    shutil.copy(level, os.path.join(levels, "Specks.level"))
    frames = os.path.join(work, "frames")
    done = subprocess.run([simrun, "-datapath", tree, "-frames", frames, scenario], capture_output=True, text=True,
                          errors="replace")
    if done.returncode != 0:
        fail(f"simrun failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    last = sorted(name for name in os.listdir(frames) if name.endswith(".tga"))[-1]
    rows = read_targa_rows(os.path.join(frames, last), WIDTH, HEIGHT)

    problems = []

    def check(what, place, test, reach):
        pixels = around(rows, place, reach)
        if not test(pixels):
            problems.append(f"{what} at {place}: {[tuple(map(round, mean(pixels)))]}, brightest {max(pixels, key=sum)}")
        else:
            print(f"{what} at {place}: mean {tuple(map(round, mean(pixels)))}")

    def tinted(channel):
        def test(pixels):
            c = mean(pixels)
            return c[channel] >= 25 and all(c[channel] > c[k] + 10 for k in range(3) if k != channel)
        return test

    # Billboards: their colour leads at their middle.
    check("the nebula", project(-2500, 0, -1500), tinted(2), 2)
    check("the first dust cloud", project(2500, 0, -1500), tinted(0), 2)
    check("the second dust cloud", project(2500, 0, 1500), tinted(0), 2)
    check("the cloud", project(-2500, 0, 1500), tinted(1), 2)
    # Pebbles: 400 from the camera a rock of a few pixels; 7141 away a grey dot; 22141 away,
    # beyond the dots' 20000, nothing.
    check("the near pebble", project(150, 6741, 0), lambda p: sum(1 for c in p if sum(c) > 60) >= 4, 4)
    check("the pebble on the plane", project(-600, 0, 0),
          lambda p: any(sum(c) > 60 and max(c) - min(c) < 30 for c in p), 1)
    check("the far pebble", project(600, -15000, 0), lambda p: all(sum(c) < 10 for c in p), 4)
    # Between them space stays black.
    for place in [(400, 300), (100, 550), (700, 550), (400, 450)]:
        check("empty space", place, lambda p: all(sum(c) < 10 for c in p), 3)
    if problems:
        fail("\n".join(problems))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
