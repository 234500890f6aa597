#!/usr/bin/env python3
"""Plays a mouse script over a scenario with simrun -frames -input and checks what the command
interface did: the band box and the two right clicks of input.txt give exactly one order, a
move, in the frame of the second click; the picture of that frame (the feedback is immediate: the
interface's pending entry is drawn before the order runs) and the one after it show the order
feedback's line in its head colour's hue (OrderFeedback.lua: 0.6, 0.8, 1 for a move), which no
picture before the order shows; and every frame's checksum is printed.

Prints "no display" (the test is then skipped) without an X display.

input_check.py <simrun> <data folder> <scenario.lua> <input script> <work folder>
"""
import os
import re
import shutil
import sys

from fleets_pixels_check import HEIGHT, WIDTH, fail, read_targa, run

ORDER_FRAME = 10


def feedback_pixels(pixels):
    """The pixels of the move feedback's hue: red, green and blue in the ratio 0.6 : 0.8 : 1."""
    return [p for p, (r, g, b) in pixels.items() if b >= 40 and abs(r - 0.6 * b) <= 6 and abs(g - 0.8 * b) <= 6]


def main():
    simrun, data, scenario, script, work = sys.argv[1:6]
    if "DISPLAY" not in os.environ:
        print("no display")
        return
    shutil.rmtree(work, ignore_errors=True)
    frames = os.path.join(work, "frames")
    out = run([simrun, "-datapath", data, "-w", str(WIDTH), "-h", str(HEIGHT), "-frames", frames, "-input", script,
               scenario])
    steps = int(re.search(r"^Steps\s*=\s*(\d+)", open(scenario).read(), re.M).group(1))
    checksums = re.findall(r"^\d+ [0-9a-f]{8}$", out, re.M)
    if len(checksums) != steps:
        fail(f"{len(checksums)} checksum lines for {steps} steps:\n{out}")
    orders = re.findall(r"^(\d+) order (\S+)$", out, re.M)
    if orders != [(str(ORDER_FRAME), "Move")]:
        fail(f"expected one move in frame {ORDER_FRAME}, the interface gave {orders}")
    for frame in range(1, ORDER_FRAME):
        before = feedback_pixels(read_targa(os.path.join(frames, f"frame{frame:05d}.tga")))
        if before:
            fail(f"frame {frame}, before the order, shows feedback pixels {before[:4]}")
    for frame in (ORDER_FRAME, ORDER_FRAME + 1):
        after = feedback_pixels(read_targa(os.path.join(frames, f"frame{frame:05d}.tga")))
        if len(after) < 5:
            fail(f"frame {frame}, from the order on, shows {len(after)} pixels of the move feedback's hue")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
