#!/usr/bin/env python3
"""Draws a scenario with simrun -frames and checks its last picture against the fleets' places:
each fleet without orders shows at its start place in its relation's dot colour (friendly
green, enemy red; the first player is the viewer), a fleet with a move order shows somewhere
on the way from its start to its goal but no longer at its start, and nothing is drawn away from them on a clear
background. The drawn run's checksums must be byte for byte those of the headless run.

The places are projected as simrun's picture camera is chosen: above the middle of the
fleets' start places, looking down with north (-z) up, a vertical field of 70 degrees, high
enough for the farthest start place plus 2000 to fit the field's half height.

Prints "no display" (the test is then skipped) without an X display.

fleets_pixels_check.py <simrun> <data folder> <scenario.lua> <work folder>
"""
import math
import os
import re
import shutil
import subprocess
import sys

WIDTH, HEIGHT = 320, 240
# A fleet's ships spread round its place in formation; a dot is a pixel or two.
NEAR = 4.0


def fail(message):
    print(message)
    sys.exit(1)


def run(args):
    done = subprocess.run(args, capture_output=True, text=True, errors="replace")
    if done.returncode != 0:
        fail(f"{' '.join(args)} failed ({done.returncode}):\n{done.stderr}")
    return done.stdout


def numbers(text):
    return [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", text)]


def read_scenario(path):
    """The steps, the fleets (player, start place) and each fleet's move goal, from the
    scenario's own lines."""
    text = open(path).read()
    steps = int(re.search(r"^Steps\s*=\s*(\d+)", text, re.M).group(1))
    fleets = []
    block = re.search(r"^Fleets\s*=\s*\{(.*?)^\}", text, re.M | re.S).group(1)
    for entry in re.findall(r"\{[^{}]*position\s*=\s*\{[^}]*\}[^{}]*\}", block):
        player = int(re.search(r"player\s*=\s*(\d+)", entry).group(1))
        place = numbers(re.search(r"position\s*=\s*\{([^}]*)\}", entry).group(1))
        fleets.append({"player": player, "start": place, "goal": None})
    orders = re.search(r"^Orders\s*=\s*\{(.*)\}", text, re.M)
    for entry in re.findall(r"\{[^{}]*kind\s*=\s*\"move\"[^{}]*\{[^}]*\}[^{}]*\{[^}]*\}[^{}]*\}",
                            orders.group(1) if orders else ""):
        which = numbers(re.search(r"fleets\s*=\s*\{([^}]*)\}", entry).group(1))
        goal = numbers(re.search(r"to\s*=\s*\{([^}]*)\}", entry).group(1))
        for index in which:
            fleets[int(index) - 1]["goal"] = goal
    return steps, fleets


def projector(fleets):
    """World place -> (column, row from the bottom) of simrun's picture camera."""
    starts = [f["start"] for f in fleets]
    centre = [sum(p[i] for p in starts) / len(starts) for i in range(3)]
    reach = max(math.hypot(p[0] - centre[0], p[2] - centre[2]) for p in starts)
    half = math.tan(math.radians(35.0))
    eye_y = centre[1] + (reach + 2000.0) / half

    def project(p):
        depth = eye_y - p[1]
        scale = (HEIGHT / 2.0) / (depth * half)
        return (WIDTH / 2.0 + (p[0] - centre[0]) * scale, HEIGHT / 2.0 - (p[2] - centre[2]) * scale)

    return project


def display_and_work(work):
    """Without an X display prints "no display" (the test is then skipped) and answers False;
    otherwise empties the work folder, making it anew, and answers True."""
    if "DISPLAY" not in os.environ:
        print("no display")
        return False
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    return True


def scenario_steps(scenario):
    """The step count the scenario's "Steps" line gives."""
    return int(re.search(r"^Steps\s*=\s*(\d+)", open(scenario).read(), re.M).group(1))


def draw_last_frame(simrun, data, scenario, folder, width, height, *options):
    """Runs the scenario drawn at width x height with the given options, keeping only its last
    frame in the folder; answers the run's checksum lines and that frame's path."""
    steps = scenario_steps(scenario)
    lines = run([simrun, *options, "-datapath", data, "-w", str(width), "-h", str(height), "-frames", folder,
                 "-every", str(steps), scenario])
    return lines, os.path.join(folder, f"frame{steps:05d}.tga")


def read_targa_rows(path, width, height):
    """The picture's pixels as rows from the top, each a list of (r, g, b)."""
    data = open(path, "rb").read()
    if data[2] != 2 or data[16] != 32 or (data[12] | data[13] << 8, data[14] | data[15] << 8) != (width, height):
        fail(f"{path}: not a {width} x {height} picture of 32-bit pixels")
    top_down = data[17] & 0x20 != 0
    body = data[18 + data[0]:]
    rows = []
    for row in range(height):
        y = row if top_down else height - 1 - row
        line = body[4 * width * y:4 * width * (y + 1)]
        rows.append([(line[4 * x + 2], line[4 * x + 1], line[4 * x]) for x in range(width)])
    return rows


def read_targa(path):
    """The picture's lit pixels by (column, row from the bottom)."""
    rows = read_targa_rows(path, WIDTH, HEIGHT)
    return {(x, HEIGHT - 1 - row): pixel for row, line in enumerate(rows) for x, pixel in enumerate(line) if any(pixel)}


def distance_to_segment(p, a, b):
    ax, ay = b[0] - a[0], b[1] - a[1]
    length = ax * ax + ay * ay
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * ax + (p[1] - a[1]) * ay) / length))
    return math.hypot(p[0] - a[0] - t * ax, p[1] - a[1] - t * ay)


def main():
    simrun, data, scenario, work = sys.argv[1:5]
    if not display_and_work(work):
        return
    steps, fleets = read_scenario(scenario)
    frames = os.path.join(work, "frames")
    drawn = run([simrun, "-datapath", data, "-w", str(WIDTH), "-h", str(HEIGHT), "-frames", frames,
                 "-every", str(steps), scenario])
    headless = run([simrun, "-datapath", data, scenario])
    if drawn != headless:
        fail(f"drawing changed the checksums:\n{drawn}\nheadless:\n{headless}")
    pixels = read_targa(os.path.join(frames, f"frame{steps:05d}.tga"))
    project = projector(fleets)

    shapes = []
    for number, fleet in enumerate(fleets, 1):
        start = project(fleet["start"])
        end = project(fleet["goal"]) if fleet["goal"] else start
        friendly = fleet["player"] == 0
        mine = [p for p, colour in pixels.items() if distance_to_segment(p, start, end) <= NEAR]
        if not mine:
            fail(f"fleet {number}: nothing drawn within {NEAR} pixels of {start[0]:.1f}, {start[1]:.1f}"
                 + (f" to {end[0]:.1f}, {end[1]:.1f}" if end != start else ""))
        # A moved fleet is drawn where it is now, no longer where it was made.
        if end != start and any(math.hypot(p[0] - start[0], p[1] - start[1]) <= NEAR for p in mine):
            fail(f"fleet {number}: still drawn at its start {start[0]:.1f}, {start[1]:.1f}")
        for p in mine:
            r, g, b = pixels[p]
            if (g > r) != friendly:
                fail(f"fleet {number}: pixel {p} has colour {pixels[p]}, not the "
                     f"{'friendly' if friendly else 'enemy'} dot colour")
        print(f"fleet {number}: {len(mine)} pixels at {start[0]:.1f}, {start[1]:.1f}"
              + (f" to {end[0]:.1f}, {end[1]:.1f}" if end != start else ""))
        shapes.append((start, end))
    stray = [p for p in pixels if all(distance_to_segment(p, a, b) > NEAR for a, b in shapes)]
    if stray:
        fail(f"drawn away from every fleet: {sorted(stray)[:10]}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
