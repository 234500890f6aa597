#!/usr/bin/env python3
"""Draws a carrier close up with simrun -frames and reads its self-shadowing off the hull: the
scenario's close camera looks down on the carrier, whose key light comes from the picture's
right (+x) and above. The last picture is drawn three times: with one shadow (-shadows 1), with
the profile's shadow count 0 (-shadows 0) and without -shadows, where the ships never ask the
shadows' count and are drawn as before there were shadows.

- Every run prints the headless run's checksums: neither drawing nor shadows feed the match.
- Count 0 draws the picture drawn without shadows, pixel for pixel (within a level of a
  channel's rounding).
- With one shadow the hull beside the bridge tower, on its side away from the light, is far
  darker than at count 0, where the tower's shadow falls; the same stretch of deck on the lit
  side is unchanged; space around the hull stays black; the pixels darkened lie, on the whole,
  on the hull's side away from the light, and hardly any pixel turns brighter.

Prints "no display" (the test is then skipped) without an X display.

shadows_pixels_check.py <simrun> <data folder> <scenario.lua> <work folder>
"""
import os
import shutil
import sys

from fleets_pixels_check import display_and_work, draw_last_frame, fail, read_targa_rows, run

WIDTH, HEIGHT = 320, 240
# Picked from the pictures: the deck left of the bridge tower (in its shadow) and the same
# stretch right of it (towards the light), as x0, x1, y0, y1 (excluded ends, rows from the top).
SHADOWED = (132, 150, 48, 84)
LIT = (170, 188, 48, 84)
# A pixel's brightness: the sum of its channels.
DARKER = 30


def brightness(pixel):
    return sum(pixel)


def mean(picture, region):
    x0, x1, y0, y1 = region
    values = [brightness(picture[y][x]) for y in range(y0, y1) for x in range(x0, x1)]
    return sum(values) / len(values)


def main():
    simrun, data, scenario, work = sys.argv[1:5]
    if not display_and_work(work):
        return
    def draw(name, *options):
        lines, picture = draw_last_frame(simrun, data, scenario, os.path.join(work, name), WIDTH, HEIGHT, *options)
        return lines, read_targa_rows(picture, WIDTH, HEIGHT)

    headless = run([simrun, "-datapath", data, scenario])
    plain_lines, plain = draw("plain")
    none_lines, none = draw("none", "-shadows", "0")
    shadowed_lines, shadowed = draw("shadowed", "-shadows", "1")
    for name, lines in (("drawn", plain_lines), ("drawn at count 0", none_lines), ("drawn with a shadow", shadowed_lines)):
        if lines != headless:
            fail(f"the {name} run changed the checksums:\n{lines}\nheadless:\n{headless}")

    apart = [(x, y) for y in range(HEIGHT) for x in range(WIDTH)
             if max(abs(p - q) for p, q in zip(none[y][x], plain[y][x])) > 1]
    if apart:
        x, y = apart[0]
        fail(f"{len(apart)} pixels differ between count 0 and the picture without shadows, "
             f"first {x}, {y}: {none[y][x]} against {plain[y][x]}")

    hull = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if brightness(none[y][x]) > 0]
    if (WIDTH // 2, HEIGHT // 2) not in set(hull) or len(hull) < WIDTH * HEIGHT // 10:
        fail(f"the close camera does not show the hull filling the middle ({len(hull)} hull pixels)")
    space = [(x, y) for y in range(HEIGHT) for x in range(WIDTH)
             if brightness(none[y][x]) == 0 and shadowed[y][x] != none[y][x]]
    if space:
        fail(f"the shadows drew {len(space)} pixels off the hull, first {space[0]}")

    shade, shade_none = mean(shadowed, SHADOWED), mean(none, SHADOWED)
    if not shade < 0.6 * shade_none:
        fail(f"the deck in the tower's shadow is not darker with a shadow: {shade:.0f} against {shade_none:.0f}")
    lit, lit_none = mean(shadowed, LIT), mean(none, LIT)
    if abs(lit - lit_none) > 0.02 * lit_none:
        fail(f"the deck on the tower's lit side changed with a shadow: {lit:.0f} against {lit_none:.0f}")

    darker = [(x, y) for x, y in hull if brightness(none[y][x]) - brightness(shadowed[y][x]) >= DARKER]
    brighter = [(x, y) for x, y in hull if brightness(shadowed[y][x]) - brightness(none[y][x]) >= DARKER]
    if len(darker) < len(hull) // 20:
        fail(f"only {len(darker)} of the hull's {len(hull)} pixels are in shadow")
    if len(brighter) > len(darker) // 20:
        fail(f"{len(brighter)} hull pixels turned brighter with a shadow, against {len(darker)} darker")
    centre = sum(x for x, _ in hull) / len(hull)
    shadow_centre = sum(x for x, _ in darker) / len(darker)
    if not shadow_centre < centre:
        fail(f"the shadows lie towards the light: their middle at x {shadow_centre:.1f}, the hull's at {centre:.1f}")
    print(f"{len(darker)} of {len(hull)} hull pixels in shadow, their middle at x {shadow_centre:.1f} "
          f"(the hull's {centre:.1f}); the tower's shadow side {shade:.0f} against {shade_none:.0f}, "
          f"its lit side {lit:.0f} against {lit_none:.0f}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
