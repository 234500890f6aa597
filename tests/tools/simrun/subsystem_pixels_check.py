#!/usr/bin/env python3
"""Draws a carrier that carries a module on a hardpoint and checks the module is drawn where the
hardpoint is: a data folder over the run tree's gives the carrier type a hardpoint on its
"Weapon_Gun0" joints with a default module "Test_Pod", a large cube in one pure magenta made by
vodtool. The last picture of simrun -frames then shows magenta pixels, all within a few pixels
of where the hardpoint projects, when the module's type is visible, and none when it is not;
the per-frame checksums of both runs are the same (drawing changes nothing in the game).

Prints "no display" (the test is then skipped) without an X display.

subsystem_pixels_check.py <simrun> <vodtool> <data folder> <source tree> <work folder>
"""
import math
import os
import re
import shutil
import sys

from fleets_pixels_check import HEIGHT, WIDTH, fail, projector, read_targa, run

POD = """model = {
  textures = { { name = "pod.tga", width = 4, height = 4, colour = { 1, 0, 1, 1 } } },
  materials = { { name = "pod", shader = "ship", parameters = { { name = "$diffuse", texture = 0 } } } },
  meshes = { { name = "Pod", joint = "Root", levels = { { parts = {
    { kind = "box", centre = { 0, 0, 0 }, size = { 160, 160, 160 }, material = 0 } } } } } },
  joints = { { name = "Root" } },
}
"""

SUBS = """NewSubSystemType = StartSubSystemConfig()
NewSubSystemType.type = "System"
NewSubSystemType.maxhealth = 500
NewSubSystemType.visible = %d
"""

HARDPOINT = ('\nStartShipHardPointConfig(NewShipType, "Pod", "Weapon_Gun0", "System", "Generic", "Indestructible",'
             ' "Test_Pod", "Test_Pod")\n')
# Where the hardpoint is on the carrier: its "Weapon_Gun0_Position" joint.
HARDPOINT_AT = (0.0, 20.0, 40.0)
# The cube is about ten pixels wide in the picture.
NEAR = 10.0


def magenta(pixels):
    return [p for p, (r, g, b) in pixels.items() if r >= 40 and b >= 40 and abs(r - b) <= 12 and g * 3 < r]


def overlay(data, source, vodtool, folder, visible):
    """The run tree's data with the carrier's hardpoint and the module's files over it."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for entry in os.listdir(data):
        os.symlink(os.path.join(data, entry), os.path.join(folder, entry))
    ship = os.path.join(folder, "Ship", "Tarn_Carrier")
    os.makedirs(ship)
    text = open(os.path.join(source, "data", "Ship", "Tarn_Carrier", "Tarn_Carrier.ship")).read()
    open(os.path.join(ship, "Tarn_Carrier.ship"), "w").write(text + HARDPOINT)
    pod = os.path.join(folder, "SubSystem", "Test_Pod")
    os.makedirs(pod)
    open(os.path.join(pod, "Test_Pod.subs"), "w").write(SUBS % (1 if visible else 0))
    description = os.path.join(folder, "pod.lua")
    open(description, "w").write(POD)
    run([vodtool, "build", description, os.path.join(pod, "Test_Pod.vod")])


def main():
    simrun, vodtool, data, source, work = sys.argv[1:6]
    if "DISPLAY" not in os.environ:
        print("no display")
        return
    scenario = os.path.join(os.path.dirname(os.path.abspath(__file__)), "subsystem.lua")
    steps = int(re.search(r"^Steps\s*=\s*(\d+)", open(scenario).read(), re.M).group(1))
    shutil.rmtree(work, ignore_errors=True)
    found = {}
    checksums = {}
    for visible in (True, False):
        folder = os.path.join(work, "data_visible" if visible else "data_hidden")
        overlay(data, source, vodtool, folder, visible)
        frames = os.path.join(work, "frames_visible" if visible else "frames_hidden")
        out = run([simrun, "-overrideBigFile", "-datapath", folder, "-w", str(WIDTH), "-h", str(HEIGHT),
                   "-frames", frames, scenario])
        if "no display" in out:
            print("no display")
            return
        checksums[visible] = re.findall(r"^\d+ [0-9a-f]{8}$", out, re.M)
        if len(checksums[visible]) != steps:
            fail(f"{len(checksums[visible])} checksum lines for {steps} steps:\n{out}")
        found[visible] = magenta(read_targa(os.path.join(frames, "frame%05u.tga" % steps)))
    if checksums[True] != checksums[False]:
        fail(f"drawing the module changed the checksums:\n{checksums[True]}\n{checksums[False]}")
    if found[False]:
        fail(f"{len(found[False])} magenta pixels with the module's type not visible: {found[False][:8]}")
    if len(found[True]) < 4:
        fail(f"the module is not drawn: {len(found[True])} magenta pixels")
    # The picture camera looks straight down on the carrier, the only fleet, at the origin.
    at = projector([{"start": [0.0, 0.0, 0.0]}])(HARDPOINT_AT)
    far = [p for p in found[True] if math.hypot(p[0] - at[0], p[1] - at[1]) > NEAR]
    if far:
        fail(f"magenta pixels away from the hardpoint at {at}: {far[:8]}")
    print(f"module drawn: {len(found[True])} pixels about {at}; checksums as the hidden module's")


if __name__ == "__main__":
    main()
