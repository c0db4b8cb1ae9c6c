#!/usr/bin/env python3
"""Makes the program's own pictures from the shapes and pixel rows below.

  make_resources.py <output folder>

EXFONT.bmp: 156 x 48, 8-bit: the 52 extra-font symbols, 12 x 12 each, 13 a row, in the order of the
codes "$A"-"$Z" then "$a"-"$z"; index 0 black, the ink index 1 white.
LOGO1.xyz: 320 x 240, 8-bit: the start logo of the title scene.
"""
import os
import struct
import sys
import zlib

from PIL import Image, ImageDraw

CELL = 12

# Symbols typed pixel by pixel ('#' ink).
ROWS = {
    "heart": [
        "............",
        "..##....##..",
        ".####..####.",
        "############",
        "############",
        "############",
        ".##########.",
        "..########..",
        "...######...",
        "....####....",
        ".....##.....",
        "............",
    ],
    "club": [
        "....####....",
        "...######...",
        "...######...",
        ".##.####.##.",
        "############",
        "############",
        ".####..####.",
        "..##.##.##..",
        ".....##.....",
        "....####....",
        "...######...",
        "............",
    ],
    "spade": [
        ".....##.....",
        "....####....",
        "...######...",
        "..########..",
        ".##########.",
        "############",
        "############",
        ".####..####.",
        "..##.##.##..",
        ".....##.....",
        "....####....",
        "............",
    ],
    "note": [
        "......##....",
        "......###...",
        "......####..",
        "......##.##.",
        "......##..#.",
        "......##....",
        "......##....",
        "..######....",
        ".#######....",
        ".######.....",
        "..####......",
        "............",
    ],
    "notes": [
        "...#######..",
        "...#######..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        ".###...###..",
        "####..####..",
        "####..####..",
        ".##....##...",
        "............",
        "............",
    ],
    "key": [
        "..####......",
        ".##..##.....",
        ".#....#.....",
        ".#....#.....",
        ".##..##.....",
        "..####......",
        "...##.......",
        "...##.......",
        "...####.....",
        "...##.......",
        "...####.....",
        "............",
    ],
    "skull": [
        "...######...",
        "..########..",
        ".##########.",
        ".##..##..##.",
        ".##..##..##.",
        ".##########.",
        "..#######...",
        "...#.#.#....",
        "...#####....",
        "............",
        "............",
        "............",
    ],
    "sword": [
        "..........##",
        ".........###",
        "........###.",
        ".......###..",
        "......###...",
        ".....###....",
        ".#..###.....",
        ".#####......",
        "..###.......",
        ".#####......",
        "##...#......",
        "#...........",
    ],
    "potion": [
        "....####....",
        ".....##.....",
        ".....##.....",
        "....#..#....",
        "...#....#...",
        "..#......#..",
        "..########..",
        "..########..",
        "..########..",
        "...######...",
        "............",
        "............",
    ],
    "bolt": [
        "......####..",
        ".....####...",
        "....####....",
        "...####.....",
        "..#######...",
        ".....####...",
        "....####....",
        "...###......",
        "..###.......",
        "..##........",
        ".#..........",
        "............",
    ],
    "snow": [
        ".....#......",
        "..#..#..#...",
        "...#.#.#....",
        "....###.....",
        "###########.",
        "....###.....",
        "...#.#.#....",
        "..#..#..#...",
        ".....#......",
        "............",
        "............",
        "............",
    ],
    "crown": [
        "............",
        "#....#....#.",
        "##..###..##.",
        "###.###.###.",
        "###########.",
        "###########.",
        "###########.",
        "###########.",
        "............",
        "............",
        "............",
        "............",
    ],
    "hourglass": [
        ".##########.",
        "..#......#..",
        "..#......#..",
        "...#....#...",
        "....####....",
        ".....##.....",
        "....#..#....",
        "...#.##.#...",
        "..#.####.#..",
        "..########..",
        ".##########.",
        "............",
    ],
    "anchor": [
        ".....##.....",
        "....#..#....",
        ".....##.....",
        "..########..",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        "#....##....#",
        "##...##...##",
        ".##..##..##.",
        "..########..",
        "....####....",
    ],
    "hammer": [
        ".########...",
        ".########...",
        ".########...",
        "....##......",
        "....##......",
        "....##......",
        "....##......",
        "....##......",
        "....##......",
        "....##......",
        "....##......",
        "............",
    ],
    "leaf": [
        "........####",
        "......######",
        ".....######.",
        "....######..",
        "...#####.#..",
        "...####.##..",
        "...###.##...",
        "....#.##....",
        "...#.##.....",
        "..#.........",
        ".#..........",
        "............",
    ],
}


def from_rows(rows):
    def draw(d):
        for y, row in enumerate(rows):
            for x, c in enumerate(row):
                if c == "#":
                    d.point((x, y), fill=1)
    return draw


def shapes(*steps):
    """Steps of (method name, arguments...) drawn with ink."""
    def draw(d):
        for name, *args in steps:
            kwargs = {"fill": 1} if name != "line" else {"fill": 1, "width": 1}
            if name in ("ellipse_outline", "rectangle_outline", "polygon_outline"):
                getattr(d, name.split("_")[0])(*args, outline=1)
            elif name.startswith("erase_"):
                getattr(d, name[len("erase_"):])(*args, fill=0)
            else:
                getattr(d, name)(*args, **kwargs)
    return draw


SYMBOLS = [
    # "$A"-"$Z"
    from_rows(ROWS["heart"]),
    shapes(("polygon", [(5, 0), (10, 5), (5, 10), (0, 5)])),                      # diamond
    from_rows(ROWS["club"]),
    from_rows(ROWS["spade"]),
    shapes(("polygon", [(5, 0), (7, 4), (11, 4), (8, 7), (9, 11), (5, 9), (1, 11), (2, 7), (0, 4), (3, 4)])),  # star
    shapes(("ellipse_outline", [1, 1, 10, 10])),                                  # ring
    shapes(("ellipse", [1, 1, 10, 10])),                                          # disc
    shapes(("rectangle_outline", [1, 1, 10, 10])),                                # box
    shapes(("rectangle", [1, 1, 10, 10])),                                        # block
    shapes(("polygon", [(5, 1), (10, 10), (0, 10)])),                             # triangle up
    shapes(("polygon", [(0, 1), (10, 1), (5, 10)])),                              # triangle down
    shapes(("polygon", [(5, 0), (10, 5), (7, 5), (7, 11), (3, 11), (3, 5), (0, 5)])),   # arrow up
    shapes(("polygon", [(3, 0), (7, 0), (7, 6), (10, 6), (5, 11), (0, 6), (3, 6)])),    # arrow down
    shapes(("polygon", [(0, 5), (5, 0), (5, 3), (11, 3), (11, 7), (5, 7), (5, 10)])),   # arrow left
    shapes(("polygon", [(11, 5), (6, 0), (6, 3), (0, 3), (0, 7), (6, 7), (6, 10)])),    # arrow right
    from_rows(ROWS["note"]),
    from_rows(ROWS["notes"]),
    shapes(("ellipse", [3, 3, 8, 8]), ("line", [(5, 0), (5, 1)]), ("line", [(5, 10), (5, 11)]),
           ("line", [(0, 5), (1, 5)]), ("line", [(10, 5), (11, 5)]), ("point", [(1, 1), (9, 1), (1, 9), (9, 9)])),  # sun
    shapes(("ellipse", [1, 1, 10, 10]), ("erase_ellipse", [4, -1, 13, 8])),       # crescent moon
    shapes(("polygon", [(5, 0), (9, 6), (5, 10), (1, 6)]), ("ellipse", [2, 5, 8, 10])),  # drop
    shapes(("polygon", [(5, 0), (9, 5), (10, 8), (7, 11), (3, 11), (0, 8), (2, 4), (4, 6)])),  # flame
    from_rows(ROWS["leaf"]),
    from_rows(ROWS["sword"]),
    shapes(("polygon", [(0, 0), (10, 0), (10, 5), (5, 11), (0, 5)])),             # shield
    from_rows(ROWS["key"]),
    shapes(("ellipse", [2, 1, 9, 9]), ("rectangle", [1, 6, 10, 8]), ("rectangle", [4, 9, 7, 10])),  # bell
    # "$a"-"$z"
    from_rows(ROWS["potion"]),
    shapes(("ellipse_outline", [1, 1, 10, 10]), ("rectangle", [5, 3, 6, 8])),      # coin
    shapes(("polygon", [(2, 1), (9, 1), (11, 4), (5, 10), (0, 4)])),              # gem
    from_rows(ROWS["crown"]),
    from_rows(ROWS["skull"]),
    from_rows(ROWS["bolt"]),
    from_rows(ROWS["snow"]),
    shapes(("rectangle", [4, 0, 6, 10]), ("rectangle", [0, 4, 10, 6])),           # plus
    shapes(("line", [(1, 1), (9, 9)], ), ("line", [(2, 1), (10, 9)]), ("line", [(9, 1), (1, 9)]),
           ("line", [(10, 1), (2, 9)])),                                           # cross
    shapes(("line", [(0, 5), (3, 8)]), ("line", [(0, 6), (3, 9)]), ("line", [(3, 8), (10, 1)]),
           ("line", [(3, 9), (10, 2)])),                                           # check
    from_rows(ROWS["hourglass"]),
    shapes(("ellipse_outline", [0, 2, 10, 8]), ("ellipse", [3, 3, 7, 7])),         # eye
    shapes(("polygon", [(5, 0), (11, 5), (0, 5)]), ("rectangle", [1, 5, 9, 10])),  # house
    shapes(("ellipse", [1, 0, 9, 7]), ("rectangle", [4, 7, 6, 11])),              # tree
    shapes(("rectangle", [1, 0, 1, 11]), ("polygon", [(2, 0), (10, 3), (2, 6)])),  # flag
    shapes(("ellipse_outline", [2, 0, 8, 8]), ("rectangle", [1, 5, 9, 11])),       # lock
    shapes(("rectangle_outline", [0, 2, 10, 9]), ("line", [(0, 2), (5, 6)]), ("line", [(5, 6), (10, 2)])),  # letter
    shapes(("ellipse_outline", [0, 0, 10, 10]), ("point", [(3, 3), (7, 3)]), ("line", [(3, 7), (7, 7)]),
           ("point", [(2, 6), (8, 6)])),                                           # smile
    shapes(("ellipse_outline", [0, 0, 10, 10]), ("point", [(3, 3), (7, 3)]), ("line", [(3, 7), (7, 7)]),
           ("point", [(2, 8), (8, 8)])),                                           # frown
    shapes(("ellipse", [0, 4, 5, 9]), ("ellipse", [3, 1, 9, 8]), ("ellipse", [6, 4, 11, 9]),
           ("rectangle", [2, 6, 9, 9])),                                           # cloud
    shapes(("pieslice", [0, 0, 10, 10], 180, 360), ("rectangle", [5, 5, 5, 10]), ("point", [(4, 10), (3, 9)])),  # umbrella
    from_rows(ROWS["anchor"]),
    from_rows(ROWS["hammer"]),
    shapes(("ellipse_outline", [1, 3, 9, 11]), ("polygon", [(3, 0), (7, 0), (5, 3)])),  # ring with stone
    shapes(("rectangle_outline", [2, 0, 9, 11]), ("point", [(7, 6)])),             # door
    shapes(("point", [(1, 9), (5, 9), (9, 9)]), ("point", [(1, 10), (5, 10), (9, 10)])),  # dots
]


def exfont():
    assert len(SYMBOLS) == 52
    image = Image.new("P", (13 * CELL, 4 * CELL), 0)
    image.putpalette([0, 0, 0, 255, 255, 255] + [0, 0, 0] * 254)
    for i, draw in enumerate(SYMBOLS):
        glyph = Image.new("P", (CELL, CELL), 0)
        draw(ImageDraw.Draw(glyph))
        image.paste(glyph, ((i % 13) * CELL, (i // 13) * CELL))
    return image


# The title's letters, 5 x 7.
LETTERS = {
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
}


def logo():
    width, height = 320, 240
    image = Image.new("P", (width, height), 0)
    palette = [0, 0, 0]
    # 1-48: the sky from deep blue to a warm dawn.
    for i in range(48):
        t = i / 47
        palette += [int(20 + 215 * t), int(24 + 120 * t), int(80 + 40 * t)]
    palette += [28, 22, 40]      # 49 far hills
    palette += [14, 10, 22]      # 50 near hills
    palette += [120, 72, 40]     # 51 bird
    palette += [200, 140, 80]    # 52 bird, light
    palette += [250, 240, 210]   # 53 letters
    palette += [60, 30, 20]      # 54 letter shadow
    palette += [255, 230, 150]   # 55 sun
    palette += [0, 0, 0] * (256 - len(palette) // 3)
    image.putpalette(palette)
    d = ImageDraw.Draw(image)
    for y in range(height):
        d.line([(0, y), (width - 1, y)], fill=1 + min(47, y * 48 // 170))
    d.ellipse([200, 120, 260, 180], fill=55)
    d.polygon([(0, 170), (40, 140), (90, 160), (150, 120), (210, 165), (260, 135), (319, 160), (319, 239), (0, 239)],
              fill=49)
    d.polygon([(0, 200), (60, 180), (120, 205), (190, 185), (250, 210), (319, 190), (319, 239), (0, 239)], fill=50)
    # The bird: body, wings spread, tail.
    d.polygon([(150, 60), (170, 56), (182, 62), (170, 70), (150, 70)], fill=51)
    d.polygon([(160, 60), (120, 30), (100, 34), (150, 68)], fill=52)
    d.polygon([(168, 60), (210, 28), (228, 34), (172, 68)], fill=52)
    d.polygon([(150, 64), (128, 78), (134, 82), (152, 70)], fill=51)
    d.polygon([(182, 62), (190, 64), (182, 66)], fill=53)
    # "KESTREL", 4 pixels a dot, with a shadow.
    text = "KESTREL"
    scale, gap = 4, 1
    text_width = len(text) * (5 + gap) * scale - gap * scale
    left, top = (width - text_width) // 2, 96
    for colour, shift in ((54, 3), (53, 0)):
        for n, letter in enumerate(text):
            for y, row in enumerate(LETTERS[letter]):
                for x, c in enumerate(row):
                    if c == "#":
                        x0 = left + (n * (5 + gap) + x) * scale + shift
                        y0 = top + y * scale + shift
                        d.rectangle([x0, y0, x0 + scale - 1, y0 + scale - 1], fill=colour)
    return image


def write_xyz(image, path):
    raw = bytes(image.getpalette()[:768]).ljust(768, b"\0") + image.tobytes()
    with open(path, "wb") as out:
        out.write(b"XYZ1" + struct.pack("<HH", image.width, image.height) + zlib.compress(raw, 9))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    exfont().save(os.path.join(folder, "EXFONT.bmp"))
    write_xyz(logo(), os.path.join(folder, "LOGO1.xyz"))


if __name__ == "__main__":
    main()
