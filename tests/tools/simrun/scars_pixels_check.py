#!/usr/bin/env python3
"""Draws a fight close up with simrun -frames and reads the battle scars off the hull: the
scenario's close camera looks down on the frigate under fire, and its last picture is drawn
twice with scars and once with new scars switched off (-noBattleScar).

- The two pictures with scars are byte for byte the same, and every run prints the headless
  run's checksums: neither drawing nor scars feed the simulation.
- The hull fills the picture's middle: the camera stands close over the ship it follows.
- With and without scars the pictures differ, but only on the hull, on a small part of it, and
  every changed pixel is pulled towards red, the scorch marks' hue (red above green above blue)
  over the blue hull; the rest of the hull, where no shot left a mark, is unchanged.

Prints "no display" (the test is then skipped) without an X display.

scars_pixels_check.py <simrun> <data folder> <scenario.lua> <work folder>
"""
import os
import shutil
import sys

from fleets_pixels_check import display_and_work, draw_last_frame, fail, read_targa_rows, run

WIDTH, HEIGHT = 320, 240


def main():
    simrun, data, scenario, work = sys.argv[1:5]
    if not display_and_work(work):
        return
    def draw(name, *options):
        return draw_last_frame(simrun, data, scenario, os.path.join(work, name), WIDTH, HEIGHT, *options)

    headless = run([simrun, "-datapath", data, scenario])
    scarred, scarred_picture = draw("scarred")
    again, again_picture = draw("again")
    clean, clean_picture = draw("clean", "-noBattleScar")
    for name, lines in (("drawn", scarred), ("drawn again", again), ("drawn without scars", clean)):
        if lines != headless:
            fail(f"the {name} run changed the checksums:\n{lines}\nheadless:\n{headless}")
    if open(scarred_picture, "rb").read() != open(again_picture, "rb").read():
        fail("two runs of the same scenario drew different pictures")

    scars = read_targa_rows(scarred_picture, WIDTH, HEIGHT)
    bare = read_targa_rows(clean_picture, WIDTH, HEIGHT)
    # The hull: the lit blue of the Tarn plating (the level has no backdrop: space is black).
    hull = {(x, y) for y, row in enumerate(bare) for x, (r, g, b) in enumerate(row) if b > r and b > 0}
    if (WIDTH // 2, HEIGHT // 2) not in hull or len(hull) < WIDTH * HEIGHT // 10:
        fail(f"the close camera does not show the hull filling the middle ({len(hull)} hull pixels)")
    changed = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if scars[y][x] != bare[y][x]]
    if not changed:
        fail("the hull under fire shows no scar")
    off = [p for p in changed if p not in hull]
    if off:
        fail(f"scars drawn off the hull: {off[:10]}")
    if len(changed) > len(hull) // 10:
        fail(f"{len(changed)} of the hull's {len(hull)} pixels changed: more than marks where shots landed")
    for x, y in changed:
        d = [scars[y][x][k] - bare[y][x][k] for k in range(3)]
        if d[0] != max(d) or d[0] == min(d):
            fail(f"pixel {x}, {y} turned from {bare[y][x]} to {scars[y][x]}, not towards the scorch marks' red")
    xs, ys = [p[0] for p in changed], [p[1] for p in changed]
    print(f"{len(changed)} of {len(hull)} hull pixels scarred, within x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
