#!/usr/bin/env python3
"""Writes checkboximages.bmp: the state images of check-box trees for screens without visual
themes. One 128 x 16 strip of eight 16 x 16 images (blank; check box unchecked, checked, mixed,
unchecked disabled; radio button off, on; check box checked disabled) in 4 bits per pixel with
the standard 16-colour palette. The background is fuchsia (transparent); the artwork uses only
black, white, grey and silver, which the program maps to the button colours when it loads it.

Run from the repository root:  python3 ui/resources/makecheckboximages.py
"""

import struct
import sys

SIZE = 16
COUNT = 8

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0x80, 0x80, 0x80),
    (0xC0, 0xC0, 0xC0), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, GREY, SILVER, FUCHSIA, WHITE = 0, 7, 8, 13, 15

# K black (button text), W white (highlight), G grey (shadow), S silver (face),
# w the box's inside (white, silver when disabled), . fuchsia.
CHECK_BOX = [
    "................", "................", "..GGGGGGGGGGGG..", "..GKKKKKKKKKKW..",
    "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..",
    "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..",
    "..GKSSSSSSSSSW..", "..GWWWWWWWWWWW..", "................", "................",
]
RADIO = [
    "................", "................", "......GGGG......", "....GGKKKKGG....",
    "...GKKwwwwKKW...", "...GKwwwwwwSW...", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..",
    "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "...GKwwwwwwSW...", "...GSSwwwwSSW...",
    "....WWSSSSWW....", "......WWWW......", "................", "................",
]
# The check mark, placed at column 5, row 6 of the box.
CHECK_MARK = ["......x", ".....xx", "x...xx.", "xx.xx..", ".xxx...", "..x...."]

# (box, disabled, mark): mark None, "check", "mixed" (a grey check) or "dot".
IMAGES = [
    (None, False, None), (CHECK_BOX, False, None), (CHECK_BOX, False, "check"),
    (CHECK_BOX, False, "mixed"), (CHECK_BOX, True, None), (RADIO, False, None),
    (RADIO, False, "dot"), (CHECK_BOX, True, "check"),
]


def image_pixels(box, disabled, mark):
    codes = {"K": BLACK, "W": WHITE, "G": GREY, "S": SILVER, ".": FUCHSIA,
             "w": SILVER if disabled else WHITE}
    rows = [[FUCHSIA] * SIZE for _ in range(SIZE)]
    if box is not None:
        rows = [[codes[c] for c in line] for line in box]
    if mark in ("check", "mixed"):
        ink = GREY if mark == "mixed" or disabled else BLACK
        for y, line in enumerate(CHECK_MARK):
            for x, c in enumerate(line):
                if c == "x":
                    rows[6 + y][5 + x] = ink
    elif mark == "dot":
        for y in range(6, 10):
            for x in range(6, 10):
                rows[y][x] = BLACK
    return rows


def strip_pixels():
    strip = [[] for _ in range(SIZE)]
    for image in IMAGES:
        for y, row in enumerate(image_pixels(*image)):
            strip[y].extend(row)
    return strip


def bmp_bytes(strip):
    width, height = SIZE * COUNT, SIZE
    row_bytes = (width * 4 + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(strip):  # bottom-up
        packed = bytearray((row[x] << 4) | row[x + 1] for x in range(0, width, 2))
        pixels += packed + bytes(row_bytes - len(packed))
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835,
                       len(PALETTE), 0)
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + colours + bytes(pixels)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "ui/resources/checkboximages.bmp"
    with open(target, "wb") as out:
        out.write(bmp_bytes(strip_pixels()))


if __name__ == "__main__":
    main()
