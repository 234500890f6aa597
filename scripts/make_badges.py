#!/usr/bin/env python3
"""Writes the program's ten built-in badge pictures as a C++ source of byte arrays.

Each is a 64 x 64 uncompressed true-colour TGA (type 2, 32 bits per pixel, 8 alpha bits) with
the version-2 footer: 16,428 bytes. The pictures are simple emblems drawn here: a disc, a ring,
stripes and the like, white on a transparent ground.

usage: make_badges.py <output.cpp>
"""
import math
import struct
import sys

SIZE = 64
NAMES = ["default"] + [str(i) for i in range(9)]


def coverage(kind, x, y):
    cx, cy = x - 31.5, y - 31.5
    r = math.hypot(cx, cy)
    a = math.atan2(cy, cx)
    shapes = [
        r < 26,                                            # default: disc
        20 < r < 28,                                       # 0: ring
        abs(cx) < 8 or abs(cy) < 8,                        # 1: cross
        abs(cx) + abs(cy) < 28,                            # 2: diamond
        r < 28 and int((x + 4) / 8) % 2 == 0,              # 3: bars
        r < 28 and math.cos(5 * a) > 0.3,                  # 4: star
        r < 28 and cy < 0,                                 # 5: half disc
        abs(cx) < 26 and abs(cy) < 26 and not (abs(cx) < 14 and abs(cy) < 14),  # 6: frame
        r < 28 and (abs(cx - cy) < 7 or abs(cx + cy) < 7),  # 7: saltire
        r < 28 and int(r / 6) % 2 == 0,                    # 8: target
    ]
    return shapes[kind]


def tga(kind):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 32, 8)
    pixels = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            on = coverage(kind, x, y)
            pixels += bytes((255, 255, 255, 255)) if on else bytes((0, 0, 0, 0))
    footer = struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0"
    data = header + bytes(pixels) + footer
    assert len(data) == 16428
    return data


def main():
    out = ["// Written by scripts/make_badges.py: the built-in badge pictures.", "#include <cstdint>", ""]
    for i, name in enumerate(NAMES):
        data = tga(i)
        out.append("extern const uint8_t kBadge_%s[%d] = {" % (name, len(data)))
        for j in range(0, len(data), 32):
            out.append("".join("%d," % b for b in data[j:j + 32]))
        out.append("};")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
