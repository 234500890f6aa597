#!/usr/bin/env python3
"""Writes first_start.prefs: the launcher's preferences after a first start on which the
player pressed Play without changing anything (the first resolution, full screen, the default
bindings), written field by field from the file's layout."""
import struct
import sys

KEYS = [13, 1, 0, 2, 123, 124, 59, 12, 49, 56, 48, 14, 15, 53, 36]
PADS = [2, 2, 1, 1, 18, 19, 11, 12, 13, 14, 15, 16, 17, 0, 0]
KEYBOARD, GAMEPAD = 1, 3


def binding(device, code):
    return struct.pack(">IIf", device, code, 0.0)


def input_map(keys, pads):
    # The dialog binds the fifteen actions in order, so each map grows to sixteen entries.
    out = struct.pack(">I", 16)
    for key, pad in zip(keys, pads):
        out += binding(KEYBOARD, key) + binding(GAMEPAD, pad) + binding(0, 0)
    out += binding(0, 0) * 3
    return out


data = struct.pack(">iII", 0, 0x10, 0)
data += input_map(KEYS, PADS)
data += input_map([255] * 15, [0] * 15)
assert len(data) == 1172
with open(sys.argv[1] if len(sys.argv) > 1 else "first_start.prefs", "wb") as f:
    f.write(data)
