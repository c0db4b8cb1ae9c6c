#!/usr/bin/env python3
"""Makes the demo game's material: its pictures (System, System2, ChipSet, CharSet with the walkers,
Tam and the vehicles, FaceSet, Title), MIDI tunes and the sounds. Everything is drawn from shapes,
pixel rows and numbers typed in this file.

    make_art.py <game folder>
"""
import math
import os
import struct
import sys
import wave

from PIL import Image, ImageDraw

# 5 x 7 letters and digits of our own, one string per row ('#' ink).
GLYPHS = {
    '0': ['.###.', '#...#', '#..##', '#.#.#', '##..#', '#...#', '.###.'],
    '1': ['..#..', '.##..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    '2': ['.###.', '#...#', '....#', '...#.', '..#..', '.#...', '#####'],
    '3': ['#####', '...#.', '..#..', '...#.', '....#', '#...#', '.###.'],
    '4': ['...#.', '..##.', '.#.#.', '#..#.', '#####', '...#.', '...#.'],
    '5': ['#####', '#....', '####.', '....#', '....#', '#...#', '.###.'],
    '6': ['..##.', '.#...', '#....', '####.', '#...#', '#...#', '.###.'],
    '7': ['#####', '....#', '...#.', '..#..', '.#...', '.#...', '.#...'],
    '8': ['.###.', '#...#', '#...#', '.###.', '#...#', '#...#', '.###.'],
    '9': ['.###.', '#...#', '#...#', '.####', '....#', '...#.', '.##..'],
    ':': ['.....', '..#..', '..#..', '.....', '..#..', '..#..', '.....'],
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'S': ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
    'T': ['#####', '..#..', '..#..', '..#..', '..#..', '..#..', '..#..'],
    'R': ['####.', '#...#', '#...#', '####.', '#.#..', '#..#.', '#...#'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
    'D': ['####.', '#...#', '#...#', '#...#', '#...#', '#...#', '####.'],
    'M': ['#...#', '##.##', '#.#.#', '#.#.#', '#...#', '#...#', '#...#'],
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    ' ': ['.....'] * 7,
}


def new_picture(width, height, colours):
    """An 8-bit picture whose palette starts with the given colours (index 0 first)."""
    picture = Image.new('P', (width, height), 0)
    palette = [channel for colour in colours for channel in colour]
    picture.putpalette(palette + [0] * (768 - len(palette)))
    return picture


def save_picture(picture, folder, name):
    os.makedirs(folder, exist_ok=True)
    # Eight bits a pixel whatever the palette's length: the runtime reads 8-bit pictures only.
    picture.save(os.path.join(folder, name + '.png'), bits=8, optimize=False)


def shades(low, high, steps):
    return [tuple(round(low[k] + (high[k] - low[k]) * i / (steps - 1)) for k in range(3)) for i in range(steps)]


def text(draw, x, y, string, index, scale_x=1, scale_y=1):
    for n, char in enumerate(string):
        for row, bits in enumerate(GLYPHS[char]):
            for column, bit in enumerate(bits):
                if bit == '#':
                    left = x + (n * 6 + column) * scale_x
                    top = y + row * scale_y
                    draw.rectangle([left, top, left + scale_x - 1, top + scale_y - 1], fill=index)


def framed(draw, x, y, size, light, dark, fill=None):
    """A size x size square with a light outer and a dark inner line."""
    if fill is not None:
        draw.rectangle([x + 2, y + 2, x + size - 3, y + size - 3], fill=fill)
    draw.rectangle([x, y, x + size - 1, y + size - 1], outline=light)
    draw.rectangle([x + 1, y + 1, x + size - 2, y + size - 2], outline=dark)


# ---- System: window skin, cursor, icons, digits and the 20 text colours

TEXT_COLOURS = [
    ((255, 255, 255), (200, 200, 216)), ((160, 200, 255), (96, 136, 224)), ((255, 176, 112), (224, 112, 48)),
    ((176, 176, 176), (120, 120, 128)), ((255, 240, 128), (224, 192, 48)), ((255, 128, 128), (200, 48, 48)),
    ((176, 255, 176), (64, 192, 96)), ((208, 160, 255), (144, 88, 224)), ((128, 240, 240), (40, 176, 192)),
    ((255, 200, 232), (224, 120, 176)), ((240, 232, 208), (192, 176, 144)), ((136, 152, 255), (64, 72, 208)),
    ((255, 216, 96), (216, 144, 0)), ((224, 224, 224), (160, 160, 160)), ((200, 255, 96), (120, 192, 0)),
    ((255, 160, 64), (208, 96, 0)), ((96, 224, 160), (0, 160, 112)), ((240, 128, 208), (176, 48, 144)),
    ((192, 192, 255), (120, 120, 224)), ((255, 255, 160), (208, 208, 80)),
]


# The shop's verdict on a piece of gear for each member, one row each: better, the same, worse, already
# worn. A row's four columns animate its symbol. 'L' the light colour, 'D' its shade; every symbol has
# a dark shadow one pixel down and right.
VERDICT_SHAPES = {
    'up': ['...L...', '..LLL..', '.LLLLL.', 'LLLLLLL', '..LDL..', '..LDL..'],
    'equal': ['LLLLLLL', 'DDDDDDD', '.......', 'LLLLLLL', 'DDDDDDD'],
    'down': ['..LDL..', '..LDL..', 'LLLLLLL', '.LLLLL.', '..LLL..', '...L...'],
    'check': ['......L', '.....LL', 'L...LLD', 'LL.LLD.', '.LLLD..', '..LD...'],
}


def verdict_rows():
    """For each verdict row: its shape, its light colour (the nth icon light), its shade (a palette
    index), and for each column the symbol's drop and a white glint pixel (or None)."""
    return [
        # Better: a green arrow that rises.
        ('up', 0, 18, [(1, None), (0, None), (0, None), (1, None)]),
        # The same: a grey equals sign, still, a glint running along it.
        ('equal', 3, 4, [(1, (k * 2, 0)) for k in range(4)]),
        # Worse: a red arrow that sinks.
        ('down', 1, 19, [(0, None), (1, None), (1, None), (0, None)]),
        # Already worn: a gold check mark with a glint along its stroke.
        ('check', 2, 20, [(1, g) for g in ((0, 2), (2, 4), (4, 2), (6, 0))]),
    ]


def shop_verdict_icons(picture, first_icon):
    """The small icons at (128, 0): 8 x 8 each, row by verdict, column by animation frame."""
    for row, (shape, light, shade, columns) in enumerate(verdict_rows()):
        rows = VERDICT_SHAPES[shape]
        for column, (drop, glint) in enumerate(columns):
            x0, y0 = 128 + 8 * column, 8 * row + drop
            for fill in ('shadow', 'ink'):
                for y, bits in enumerate(rows):
                    for x, bit in enumerate(bits):
                        if bit == '.':
                            continue
                        if fill == 'shadow':
                            picture.putpixel((x0 + x + 1, y0 + y + 1), 1)
                        else:
                            picture.putpixel((x0 + x, y0 + y), first_icon + light if bit == 'L' else shade)
            if glint is not None:
                gx, gy = glint
                picture.putpixel((x0 + gx, y0 + gy), 2)


def system_picture():
    colours = [(0, 0, 0), (16, 16, 24), (255, 255, 255), (232, 224, 200), (120, 112, 96), (40, 40, 56)]
    colours += shades((24, 40, 112), (8, 12, 48), 8)                      # 6-13 window background
    colours += shades((255, 255, 255), (56, 88, 176), 4)                  # 14-17 cursor: white text stays legible
    colours += [(40, 136, 64), (176, 40, 40), (200, 144, 24), (96, 120, 224)]  # 18-21 icon shades
    first_text = len(colours)
    for light, dark in TEXT_COLOURS:
        colours += shades(light, dark, 4)
    first_icon = len(colours)
    colours += [(112, 240, 128), (255, 120, 104), (255, 224, 80), (176, 184, 200)]  # icon lights
    picture = new_picture(160, 80, colours)
    draw = ImageDraw.Draw(picture)
    # The window background: a vertical gradient.
    for y in range(32):
        draw.line([0, y, 31, y], fill=6 + y // 4)
    # The window frame, with the up and down arrows in its middle.
    framed(draw, 32, 0, 32, 3, 4)
    draw.polygon([(47, 9), (42, 14), (52, 14)], fill=2)
    draw.polygon([(47, 22), (42, 17), (52, 17)], fill=2)
    # Two cursor frames laid out like the window frame.
    for frame, base in ((0, 64), (1, 96)):
        framed(draw, base, 0, 32, 14 + frame, 16 + frame, fill=17 - frame)
    shop_verdict_icons(picture, first_icon)
    # The scene background colour and the text shadow index.
    picture.putpixel((0, 32), 5)
    picture.putpixel((16, 32), 1)
    # Timer digits and the colon, 8 x 16 each, white with a dark edge.
    for d in range(10):
        text(draw, 32 + 8 * d + 1, 33, str(d), 2, 1, 2)
    text(draw, 112 + 1, 33, ':', 2, 1, 2)
    # The vehicle shadow, two halves of a dark ellipse.
    draw.ellipse([130, 36, 157, 44], fill=1)
    # The text colours: each 16 x 16 cell a gradient of its colour, lighter at the top.
    for c in range(20):
        x = 16 * (c % 10)
        y = 48 + 16 * (c // 10)
        for row in range(16):
            draw.line([x, y + row, x + 15, y + row], fill=first_text + 4 * c + min(row // 4, 3))
    return picture


def system2_picture():
    colours = [(0, 0, 0), (255, 255, 255), (255, 224, 96), (224, 160, 32), (64, 64, 72), (40, 200, 80),
               (24, 120, 48), (232, 72, 56), (144, 32, 24), (96, 160, 255), (32, 72, 192), (16, 16, 24)]
    picture = new_picture(80, 96, colours)
    draw = ImageDraw.Draw(picture)
    # Target and actor markers: a downward arrow in three brightnesses.
    for frame, fill in enumerate((3, 2, 1)):
        draw.polygon([(16 * frame + 3, 2), (16 * frame + 12, 2), (16 * frame + 7, 10)], fill=fill)
        draw.polygon([(16 * frame + 2, 18), (16 * frame + 13, 18), (16 * frame + 7, 28)], fill=fill, outline=11)
    # Gauges: caps, body, partial and full fill, in three colours.
    for row, (light, dark) in enumerate(((5, 6), (7, 8), (9, 10))):
        y = 32 + 16 * row
        draw.rectangle([10, y + 4, 15, y + 11], fill=4, outline=11)
        draw.rectangle([16, y + 4, 31, y + 11], fill=4)
        draw.line([16, y + 4, 31, y + 4], fill=11)
        draw.line([16, y + 11, 31, y + 11], fill=11)
        draw.rectangle([32, y + 4, 37, y + 11], fill=4, outline=11)
        draw.rectangle([48, y + 5, 63, y + 10], fill=dark)
        draw.rectangle([64, y + 5, 79, y + 10], fill=light)
    for d in range(10):
        text(draw, 8 * d + 1, 81, str(d), 1, 1, 2)
    return picture


# ---- ChipSet: water, animated tiles, terrain blocks, lower and upper tiles

def chipset_picture():
    colours = [(0, 0, 0)]
    colours += shades((40, 96, 200), (120, 180, 255), 6)      # 1-6 water
    colours += shades((64, 160, 64), (120, 208, 96), 4)       # 7-10 grass
    colours += shades((176, 144, 96), (216, 192, 144), 3)     # 11-13 path
    colours += [(232, 72, 96), (248, 216, 64), (255, 255, 255)]  # 14-16 flowers
    colours += shades((120, 120, 128), (176, 176, 184), 3)    # 17-19 stone
    colours += shades((24, 96, 40), (56, 144, 64), 3)         # 20-22 tree crown
    colours += [(96, 64, 32), (40, 32, 24)]                   # 23-24 trunk, outline
    colours += shades((28, 24, 28), (150, 138, 126), 8)       # 25-32 cave rock, dark to light
    colours += [(64, 120, 56), (104, 160, 72)]                # 33-34 moss
    picture = new_picture(480, 256, colours)
    draw = ImageDraw.Draw(picture)
    # Water (the left 96 x 128): ripples, shifted by the animation's 16-pixel steps.
    for y in range(128):
        for x in range(96):
            picture.putpixel((x, y), 1 + (x // 4 + y // 3 + (x // 16) * 2) % 6)
    # Animated tiles at (48, 64), (64, 64), (80, 64): four frames each, brightening.
    for tile in range(3):
        for frame in range(4):
            x, y = 48 + 16 * tile, 64 + 16 * frame
            draw.rectangle([x, y, x + 15, y + 15], fill=2 + (frame + tile) % 5)
    # Terrain blocks 48 x 64: grass with a darker rim.
    blocks = [(0, 16), (6, 16), (0, 24), (6, 24), (12, 0), (18, 0), (12, 8), (18, 8), (12, 16), (18, 16),
              (12, 24), (18, 24)]
    for k, (bx, by) in enumerate(blocks):
        x, y = bx * 8, by * 8
        draw.rectangle([x, y, x + 47, y + 63], fill=7 + k % 3)
        draw.rectangle([x, y, x + 47, y + 63], outline=10)
    # Lower tiles from x 192 (six columns of 16 rows): grass, path, flowers, stone, then variations.
    def lower(c):
        return 192 + 96 * (c // 96) + 16 * (c % 6), 16 * ((c % 96) // 6)

    for c in range(144):
        x, y = lower(c)
        kind = c % 4
        if kind == 0:
            draw.rectangle([x, y, x + 15, y + 15], fill=8)
            for k in range(5):
                picture.putpixel((x + (k * 5 + c) % 16, y + (k * 7 + 3) % 16), 10)
        elif kind == 1:
            draw.rectangle([x, y, x + 15, y + 15], fill=12)
            for k in range(4):
                picture.putpixel((x + (k * 6 + 2) % 16, y + (k * 5 + 1) % 16), 11)
        elif kind == 2:
            draw.rectangle([x, y, x + 15, y + 15], fill=8)
            for fx, fy, colour in ((3, 4, 14), (11, 3, 15), (7, 10, 16), (12, 12, 14)):
                draw.rectangle([x + fx, y + fy, x + fx + 1, y + fy + 1], fill=colour)
        else:
            draw.rectangle([x, y, x + 15, y + 15], fill=18)
            draw.rectangle([x, y, x + 7, y + 7], outline=17)
            draw.rectangle([x + 8, y + 8, x + 15, y + 15], outline=19)
    cave_tiles(picture, draw, lower)
    # Upper tiles from (288, 128), then from x 384: 0 empty, then trees and bushes on index 0.
    def upper(u):
        return 288 + 96 * ((u + 48) // 96) + 16 * (u % 6), 16 * (((u + 48) % 96) // 6)

    for u in range(1, 144):
        x, y = upper(u)
        if u % 2 == 1:
            draw.rectangle([x + 6, y + 10, x + 9, y + 15], fill=23)
            draw.ellipse([x + 1, y, x + 14, y + 11], fill=21, outline=24)
            draw.ellipse([x + 4, y + 2, x + 8, y + 5], fill=22)
        else:
            draw.ellipse([x + 2, y + 6, x + 13, y + 15], fill=20, outline=24)
    return picture


CAVE_ROCK = 25  # the first of eight rock shades, dark to light
CAVE_MOSS = 33


def speckle(x, y, seed):
    """A fixed pseudo-random number 0-255 for a pixel, for the rock's grain."""
    n = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return (n ^ (n >> 16)) & 0xFF


def cave_tiles(picture, draw, lower):
    """The cave's own row of lower tiles, 24-29: solid rock seen from above, the rock face of a wall
    and its upper part, a rock floor, the floor with pebbles and with moss; 30 the cave's mouth on the
    meadow's grass."""
    rock = CAVE_ROCK

    def floor(x, y, seed):
        draw.rectangle([x, y, x + 15, y + 15], fill=rock + 4)
        for j in range(16):
            for i in range(16):
                r = speckle(i, j, seed)
                if r < 24:
                    picture.putpixel((x + i, y + j), rock + 3)
                elif r > 240:
                    picture.putpixel((x + i, y + j), rock + 5)
        # Joints between the floor's flat stones.
        draw.line([x, y + 5, x + 6, y + 6, x + 9, y + 5, x + 15, y + 7], fill=rock + 2)
        draw.line([x + 6, y + 6, x + 7, y + 15], fill=rock + 2)
        draw.line([x + 11, y + 6, x + 12, y + 11, x + 15, y + 12], fill=rock + 2)

    # 24: solid rock, dark and lumpy, with a few lit edges.
    x, y = lower(24)
    for j in range(16):
        for i in range(16):
            picture.putpixel((x + i, y + j), rock + (1 if speckle(i, j, 24) < 180 else 0))
    for bx, by, bw, bh in ((1, 1, 7, 5), (9, 3, 6, 6), (2, 9, 6, 5), (10, 11, 5, 4)):
        draw.ellipse([x + bx, y + by, x + bx + bw, y + by + bh], fill=rock + 2, outline=rock)
        draw.arc([x + bx, y + by, x + bx + bw, y + by + bh], 200, 300, fill=rock + 3)
    # 25: the wall's face: layered rock, lighter toward the floor, a dark seam at its top.
    x, y = lower(25)
    for j in range(16):
        draw.line([x, y + j, x + 15, y + j], fill=rock + 3 + j // 6)
    for j in (4, 9, 13):
        for i in range(16):
            if speckle(i, j, 25) < 200:
                picture.putpixel((x + i, y + j + (i // 5) % 2), rock + 2)
    draw.line([x, y, x + 15, y], fill=rock)
    for i in (3, 10):
        draw.line([x + i, y + 5, x + i + 1, y + 9], fill=rock + 1)
    # 26: the wall's upper part: the same face, darker, its top lit.
    x, y = lower(26)
    for j in range(16):
        draw.line([x, y + j, x + 15, y + j], fill=rock + 2 + j // 8)
    for j in (5, 11):
        for i in range(16):
            if speckle(i, j, 26) < 200:
                picture.putpixel((x + i, y + j + (i // 4) % 2), rock + 1)
    draw.line([x, y, x + 15, y], fill=rock + 5)
    draw.line([x + 7, y + 2, x + 6, y + 7], fill=rock + 1)
    # 27-29: the floor, with pebbles, with moss.
    for c in (27, 28, 29):
        floor(*lower(c), c)
    x, y = lower(28)
    for px, py, pw in ((2, 2, 3), (9, 1, 2), (4, 10, 3), (12, 9, 2), (8, 13, 2)):
        draw.ellipse([x + px, y + py, x + px + pw, y + py + pw - 1], fill=rock + 7, outline=rock + 2)
    x, y = lower(29)
    for mx, my, mw, mh in ((1, 8, 6, 4), (8, 1, 5, 3), (10, 10, 5, 5)):
        draw.ellipse([x + mx, y + my, x + mx + mw, y + my + mh], fill=CAVE_MOSS)
        draw.point([(x + mx + 2, y + my + 1), (x + mx + mw - 2, y + my + mh - 1)], fill=CAVE_MOSS + 1)
    # 30: the cave's mouth: an arch of rock in the grass around a dark way in.
    x, y = lower(30)
    draw.rectangle([x, y, x + 15, y + 15], fill=8)
    draw.chord([x, y + 1, x + 15, y + 30], 180, 360, fill=rock + 4, outline=rock + 1)
    draw.chord([x + 4, y + 5, x + 11, y + 26], 180, 360, fill=rock)
    draw.rectangle([x + 4, y + 15, x + 11, y + 15], fill=rock)
    draw.point([(x + 3, y + 4), (x + 12, y + 6), (x + 2, y + 10)], fill=rock + 6)


# ---- CharSet: eight walkers, three steps in four directions each

def sprite_frames(characters):
    """(character, direction, step, x, y) of every 24 x 32 frame of a character sheet."""
    for character in range(characters):
        for direction in range(4):
            for step in range(3):
                yield character, direction, step, 72 * (character % 4) + 24 * step, 128 * (character // 4) + 32 * direction


def charset_picture():
    colours = [(0, 0, 0), (40, 32, 32), (248, 216, 184), (96, 64, 40)]
    body = [(64, 96, 200), (200, 64, 64), (64, 160, 80), (200, 160, 48), (144, 80, 176), (48, 160, 176),
            (224, 120, 48), (120, 120, 136)]
    colours += body
    picture = new_picture(288, 256, colours)
    draw = ImageDraw.Draw(picture)
    for walker, direction, step, x, y in sprite_frames(8):
        swing = (0, 2, -2)[step]
        # Legs, body, head and hair; the face turns with the direction.
        draw.rectangle([x + 8 + swing, y + 24, x + 10 + swing, y + 31], fill=1)
        draw.rectangle([x + 13 - swing, y + 24, x + 15 - swing, y + 31], fill=1)
        draw.rectangle([x + 6, y + 14, x + 17, y + 25], fill=4 + walker, outline=1)
        draw.ellipse([x + 5, y + 2, x + 18, y + 15], fill=2, outline=1)
        draw.chord([x + 5, y + 1, x + 18, y + 12], 180, 360, fill=3)
        if direction == 2:
            picture.putpixel((x + 9, y + 9), 1)
            picture.putpixel((x + 14, y + 9), 1)
        elif direction == 1:
            picture.putpixel((x + 15, y + 9), 1)
        elif direction == 3:
            picture.putpixel((x + 8, y + 9), 1)
    return picture


# ---- CharSet "Tam" and FaceSet "Tam": the twin blade's own look, worn by no one else

TAM_COLOURS = [(0, 0, 0), (40, 32, 32), (248, 216, 184), (24, 24, 32), (240, 240, 232), (128, 32, 48),
               (176, 184, 200), (208, 56, 56), (72, 40, 24), (120, 72, 40)]


def tam_picture():
    """A walker in a wine-red coat with a belt, spiky black hair under a white headband whose red tails
    fly behind him, and two sword hilts over his shoulders."""
    picture = new_picture(288, 256, TAM_COLOURS)
    draw = ImageDraw.Draw(picture)
    for _, direction, step, x, y in sprite_frames(1):
        swing = (0, 2, -2)[step]
        # The hilts behind him first, so that the body covers their lower half.
        if direction != 2:
            draw.line([x + 6, y + 9, x + 9, y + 16], fill=6)
            draw.line([x + 17, y + 9, x + 14, y + 16], fill=6)
        draw.rectangle([x + 8 + swing, y + 24, x + 10 + swing, y + 31], fill=1)
        draw.rectangle([x + 13 - swing, y + 24, x + 15 - swing, y + 31], fill=1)
        draw.rectangle([x + 6, y + 14, x + 17, y + 25], fill=5, outline=1)
        draw.line([x + 7, y + 21, x + 16, y + 21], fill=8)
        if direction == 2:
            # Seen from the front, the hilts show over both shoulders.
            draw.line([x + 5, y + 10, x + 7, y + 14], fill=6)
            draw.line([x + 18, y + 10, x + 16, y + 14], fill=6)
        # Seen from behind, the head is all hair.
        draw.ellipse([x + 5, y + 3, x + 18, y + 15], fill=3 if direction == 0 else 2, outline=1)
        # Spiky hair over the headband.
        draw.polygon([(x + 4, y + 8), (x + 5, y + 1), (x + 8, y + 4), (x + 10, y + 0), (x + 12, y + 3),
                      (x + 15, y + 0), (x + 16, y + 4), (x + 19, y + 2), (x + 19, y + 8), (x + 17, y + 6),
                      (x + 6, y + 6)], fill=3)
        draw.rectangle([x + 5, y + 6, x + 18, y + 7], fill=4)
        # The headband's tails hang down his back, or fly to the side he does not face.
        tail = {0: (x + 12, y + 8, x + 11 + step % 2, y + 14), 1: (x + 5, y + 6, x + 1, y + 8 + step % 2),
                2: (x + 18, y + 6, x + 22, y + 8 + step % 2), 3: (x + 18, y + 6, x + 22, y + 8 + step % 2)}[direction]
        draw.line([tail[0], tail[1], tail[2], tail[3]], fill=7)
        draw.line([tail[0] + (direction == 0), tail[1] + (direction != 0), tail[2] + (direction == 0),
                   tail[3] + (direction != 0)], fill=7)
        if direction == 2:
            draw.line([x + 8, y + 10, x + 10, y + 10], fill=1)
            draw.line([x + 13, y + 10, x + 15, y + 10], fill=1)
        elif direction == 1:
            draw.line([x + 14, y + 10, x + 16, y + 10], fill=1)
        elif direction == 3:
            draw.line([x + 7, y + 10, x + 9, y + 10], fill=1)
    return picture


def tam_face_picture():
    """Face 0: black spikes under a white headband tied with red tails, narrow eyes under level brows,
    a scar over the left cheek, on a wine-red ground."""
    picture = new_picture(192, 192, TAM_COLOURS + [(96, 24, 40), (232, 144, 136)])
    draw = ImageDraw.Draw(picture)
    draw.rectangle([0, 0, 47, 47], fill=10)
    draw.ellipse([8, 9, 39, 46], fill=2, outline=1)
    draw.polygon([(5, 26), (4, 6), (11, 11), (14, 1), (19, 9), (24, 0), (29, 9), (34, 1), (37, 11), (44, 6),
                  (43, 26), (38, 17), (10, 17)], fill=3)
    draw.rectangle([7, 16, 40, 19], fill=4)
    draw.polygon([(40, 16), (47, 21), (46, 25), (41, 20)], fill=7)
    draw.polygon([(40, 18), (45, 29), (42, 30), (39, 20)], fill=7)
    draw.line([14, 24, 20, 23], fill=1, width=2)
    draw.line([27, 23, 33, 24], fill=1, width=2)
    draw.rectangle([15, 27, 19, 28], fill=1)
    draw.rectangle([28, 27, 32, 28], fill=1)
    draw.line([12, 31, 17, 36], fill=11)
    draw.line([20, 39, 27, 39], fill=1)
    return picture


# ---- CharSet "Vehicles": the boat, the ship and the airship, three frames in four directions each

def vehicles_picture():
    colours = [(0, 0, 0), (40, 32, 32), (150, 96, 48), (112, 64, 32), (240, 232, 208), (200, 64, 48),
               (120, 128, 144), (232, 200, 64), (64, 96, 160), (208, 216, 232)]
    picture = new_picture(288, 256, colours)
    draw = ImageDraw.Draw(picture)
    for vehicle, direction, step, x, y in sprite_frames(3):
        bob = (0, 1, 0)[step]
        sideways = direction in (1, 3)
        if vehicle == 0:
            # A rowing boat: a wooden hull and two oars that swing with the frame.
            if sideways:
                draw.polygon([(x + 1, y + 20 + bob), (x + 22, y + 20 + bob), (x + 19, y + 27 + bob),
                              (x + 4, y + 27 + bob)], fill=2, outline=1)
            else:
                draw.ellipse([x + 6, y + 12 + bob, x + 17, y + 29 + bob], fill=2, outline=1)
            draw.line([x + 2, y + 22 + 2 * step, x + 21, y + 26 - 2 * step], fill=3)
        elif vehicle == 1:
            # A sailing ship: a dark hull, a mast and a white sail.
            hull = [x, y + 22 + bob, x + 23, y + 30 + bob] if sideways else [x + 5, y + 14 + bob, x + 18, y + 31]
            draw.rectangle(hull, fill=3, outline=1)
            draw.line([x + 11, y + 2 + bob, x + 11, y + 22 + bob], fill=1)
            draw.polygon([(x + 12, y + 3 + bob), (x + 21 - 4 * (direction == 3), y + 12 + bob),
                          (x + 12, y + 19 + bob)], fill=4, outline=1)
            draw.rectangle([x + 10, y + 1 + bob, x + 13, y + 3 + bob], fill=5)
        else:
            # An airship: a grey envelope over a gondola, its propeller turning.
            draw.ellipse([x + 1, y + 2 + bob, x + 22, y + 17 + bob], fill=6, outline=1)
            draw.line([x + 4, y + 9 + bob, x + 19, y + 9 + bob], fill=9)
            draw.rectangle([x + 7, y + 20 + bob, x + 16, y + 25 + bob], fill=8, outline=1)
            draw.line([x + 9, y + 17 + bob, x + 8, y + 20 + bob], fill=1)
            draw.line([x + 14, y + 17 + bob, x + 15, y + 20 + bob], fill=1)
            spin = (step * 3) % 4
            draw.line([x + 11, y + 26 + bob - spin, x + 12, y + 29 + bob + spin - 3], fill=7)
    return picture


# ---- FaceSet: sixteen faces

def faceset_picture():
    colours = [(0, 0, 0), (40, 32, 32), (248, 216, 184), (232, 128, 120), (255, 255, 255)]
    hair = [(96, 64, 40), (200, 160, 64), (40, 40, 48), (176, 72, 40)]
    backs = shades((64, 88, 160), (160, 176, 224), 4)
    colours += hair + backs
    picture = new_picture(192, 192, colours)
    draw = ImageDraw.Draw(picture)
    for cell in range(16):
        x, y = 48 * (cell % 4), 48 * (cell // 4)
        draw.rectangle([x, y, x + 47, y + 47], fill=9 + cell % 4)
        draw.ellipse([x + 8, y + 8, x + 39, y + 45], fill=2, outline=1)
        draw.chord([x + 6, y + 4, x + 41, y + 30], 180, 360, fill=5 + cell // 4)
        eye = 2 + cell % 3
        draw.rectangle([x + 16, y + 24, x + 16 + eye, y + 27], fill=1)
        draw.rectangle([x + 29, y + 24, x + 29 + eye, y + 27], fill=1)
        draw.arc([x + 18, y + 30, x + 30, y + 40], 20, 160, fill=3)
    return picture


# ---- CharSet "Village": a shut chest, an open chest, a save crystal, the house's door and its mat

def village_picture():
    colours = [(0, 0, 0), (40, 32, 32), (150, 96, 48), (112, 64, 32), (232, 200, 64), (120, 200, 255),
               (200, 240, 255), (64, 112, 208), (184, 128, 72), (168, 48, 48), (224, 176, 96)]
    picture = new_picture(288, 256, colours)
    draw = ImageDraw.Draw(picture)
    for thing, direction, step, x, y in sprite_frames(5):
        if thing == 3:
            # A plank door under a round top, in a dark frame, standing one tile tall above its sill.
            draw.rectangle([x + 4, y + 12, x + 19, y + 31], fill=1)
            draw.pieslice([x + 4, y + 4, x + 19, y + 19], 180, 360, fill=1)
            draw.rectangle([x + 6, y + 13, x + 17, y + 31], fill=2)
            draw.pieslice([x + 6, y + 6, x + 17, y + 19], 180, 360, fill=2)
            for px in (9, 12, 15):
                draw.line([x + px, y + 8 + (px == 12) * -1, x + px, y + 31], fill=3)
            draw.line([x + 6, y + 17, x + 17, y + 17], fill=8)
            draw.line([x + 6, y + 26, x + 17, y + 26], fill=8)
            draw.rectangle([x + 14, y + 21, x + 15, y + 22], fill=4)
            continue
        if thing == 4:
            # A striped mat before the way out.
            draw.rectangle([x + 4, y + 20, x + 19, y + 30], fill=9, outline=1)
            for py in (23, 27):
                draw.line([x + 5, y + py, x + 18, y + py], fill=10)
            continue
        if thing == 0:
            draw.rectangle([x + 3, y + 16, x + 20, y + 30], fill=2, outline=1)
            draw.line([x + 3, y + 21, x + 20, y + 21], fill=3)
            draw.rectangle([x + 10, y + 19, x + 13, y + 23], fill=4, outline=1)
        elif thing == 1:
            draw.rectangle([x + 3, y + 21, x + 20, y + 30], fill=2, outline=1)
            draw.rectangle([x + 3, y + 12, x + 20, y + 17], fill=3, outline=1)
            draw.rectangle([x + 5, y + 19, x + 18, y + 21], fill=1)
        else:
            glow = 5 + (step % 2)
            draw.polygon([(x + 12, y + 4 + step), (x + 19, y + 16), (x + 12, y + 29), (x + 5, y + 16)],
                         fill=glow, outline=7)
            draw.line([x + 12, y + 6 + step, x + 12, y + 27], fill=6)
    return picture


# ---- Title

def title_picture():
    colours = [(0, 0, 0)]
    colours += shades((24, 32, 96), (240, 168, 120), 24)     # 1-24 sky
    colours += shades((40, 96, 56), (24, 56, 40), 3)         # 25-27 hills
    colours += [(255, 248, 224), (72, 40, 24)]               # 28-29 letters, their shadow
    picture = new_picture(320, 240, colours)
    draw = ImageDraw.Draw(picture)
    for y in range(240):
        draw.line([0, y, 319, y], fill=1 + min(y * 24 // 180, 23))
    for k, (top, fill) in enumerate(((150, 25), (170, 26), (195, 27))):
        points = [(0, 240)] + [(x, top + round(14 * math.sin(x / (40 + 9 * k) + k))) for x in range(0, 321, 8)]
        draw.polygon(points + [(320, 240)], fill=fill)
    # A kestrel: two swept wings.
    draw.polygon([(160, 108), (120, 96), (150, 112), (160, 118), (170, 112), (200, 96)], fill=29)
    text(draw, 37 + 3, 40 + 3, 'KESTREL', 29, 6, 6)
    text(draw, 37, 40, 'KESTREL', 28, 6, 6)
    text(draw, 137, 214, 'DEMO', 28, 2, 2)
    return picture


# ---- Battle: the backdrop and the monsters

def battle_pictures(game):
    """The backdrop 'Field' (320 x 160) and the monsters Slime, Bat and Ogre, on transparent index 0."""
    colours = [(0, 0, 0)] + shades((96, 144, 216), (200, 224, 248), 12) + shades((72, 136, 64), (40, 88, 40), 8)
    field = new_picture(320, 160, colours)
    draw = ImageDraw.Draw(field)
    for y in range(80):
        draw.line([0, y, 319, y], fill=1 + y * 12 // 80)
    for y in range(80, 160):
        draw.line([0, y, 319, y], fill=13 + (y - 80) * 8 // 80)
    for k in range(6):
        x = 20 + 56 * k
        draw.ellipse([x, 70 - 6 * (k % 3), x + 40, 92], fill=14 + k % 3)
    save_picture(field, os.path.join(game, 'Backdrop'), 'Field')

    monsters = {
        'Slime': ((72, 200, 120), (24, 96, 56), lambda d: (d.chord([4, 8, 43, 47], 180, 360, fill=1, outline=2),
                                                        d.rectangle([4, 27, 43, 40], fill=1, outline=2))),
        'Bat': ((120, 72, 160), (48, 24, 72), lambda d: (d.polygon([(0, 10), (24, 24), (47, 10), (36, 34), (24, 28),
                                                                     (12, 34)], fill=1, outline=2),)),
        'Ogre': ((200, 120, 72), (96, 48, 24), lambda d: (d.ellipse([8, 0, 39, 20], fill=1, outline=2),
                                                         d.rectangle([4, 18, 43, 47], fill=1, outline=2))),
    }
    for name, (body, edge, shape) in monsters.items():
        picture = new_picture(48, 48, [(0, 0, 0), body, edge, (255, 255, 255)])
        draw = ImageDraw.Draw(picture)
        shape(draw)
        draw.rectangle([16, 18, 19, 21], fill=3)
        draw.rectangle([28, 18, 31, 21], fill=3)
        save_picture(picture, os.path.join(game, 'Monster'), name)


# ---- The last content: the altar and the shade on the field, the shade in battle, the game-over screen

LAST_GLYPHS = {
    'G': ['.###.', '#...#', '#....', '#.###', '#...#', '#...#', '.###.'],
    'A': ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'V': ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
}


def last_pictures(game):
    """CharSet 'Shrine' (an altar, a shade), Monster 'Shade' and GameOver 'GameOver'."""
    for char, rows in LAST_GLYPHS.items():
        GLYPHS.setdefault(char, rows)
    colours = [(0, 0, 0), (40, 32, 32), (168, 168, 176), (112, 112, 128), (232, 200, 64), (48, 40, 72),
               (96, 72, 144), (255, 96, 96)]
    shrine = new_picture(288, 256, colours)
    draw = ImageDraw.Draw(shrine)
    for thing, direction, step, x, y in sprite_frames(2):
        if thing == 0:
            # A stone altar with a flame that flickers with the frame.
            draw.rectangle([x + 3, y + 18, x + 20, y + 30], fill=2, outline=1)
            draw.rectangle([x + 1, y + 15, x + 22, y + 18], fill=3, outline=1)
            draw.polygon([(x + 12, y + 4 + step), (x + 15, y + 13), (x + 9, y + 13)], fill=4)
        else:
            # A hooded shade whose hem waves; its eyes look the way it faces.
            hem = (0, 2, -2)[step]
            draw.polygon([(x + 12, y + 2), (x + 20, y + 12), (x + 22 + hem, y + 31), (x + 2 + hem, y + 31),
                          (x + 4, y + 12)], fill=5, outline=6)
            if direction != 0:
                dx = (0, 2, 0, -2)[direction]
                draw.rectangle([x + 8 + dx, y + 10, x + 9 + dx, y + 11], fill=7)
                draw.rectangle([x + 14 + dx, y + 10, x + 15 + dx, y + 11], fill=7)
    save_picture(shrine, os.path.join(game, 'CharSet'), 'Shrine')

    monster = new_picture(64, 80, [(0, 0, 0), (48, 40, 72), (96, 72, 144), (255, 96, 96)])
    draw = ImageDraw.Draw(monster)
    draw.polygon([(32, 0), (52, 20), (60, 79), (44, 70), (32, 79), (20, 70), (4, 79), (12, 20)], fill=1, outline=2)
    draw.rectangle([22, 22, 26, 25], fill=3)
    draw.rectangle([38, 22, 42, 25], fill=3)
    save_picture(monster, os.path.join(game, 'Monster'), 'Shade')

    colours = [(0, 0, 0)] + shades((8, 8, 16), (64, 24, 40), 16) + [(232, 216, 200), (96, 24, 32)]
    over = new_picture(320, 240, colours)
    draw = ImageDraw.Draw(over)
    for y in range(240):
        draw.line([0, y, 319, y], fill=1 + min(y * 16 // 240, 15))
    text(draw, 53 + 3, 90 + 3, 'GAME OVER', 18, 4, 5)
    text(draw, 53, 90, 'GAME OVER', 17, 4, 5)
    save_picture(over, os.path.join(game, 'GameOver'), 'GameOver')
# ---- Encounters: terrain backdrops, the meadow's monsters, the guard, the rage animation, the battle
# music and sounds

def sky_and_ground(colours_sky, colours_ground, extra=(), width=320, height=160, horizon=80):
    """A sky and a ground gradient; the extra colours follow the ground's in the palette."""
    picture = new_picture(width, height, [(0, 0, 0)] + colours_sky + colours_ground + list(extra))
    draw = ImageDraw.Draw(picture)
    sky, ground = len(colours_sky), len(colours_ground)
    for y in range(horizon):
        draw.line([0, y, width - 1, y], fill=1 + y * sky // horizon)
    for y in range(horizon, height):
        draw.line([0, y, width - 1, y], fill=1 + sky + (y - horizon) * ground // (height - horizon))
    return picture, draw, 1 + sky


def encounter_backdrops(game):
    """'Meadow' (land) and 'Shore' (shallow water): 320 x 160 pictures; 'Waves' (deep water): a 320 x 240
    frame picture that scrolls."""
    meadow, draw, grass = sky_and_ground(shades((120, 168, 232), (208, 228, 248), 10),
                                         shades((96, 168, 72), (48, 104, 40), 8), [(216, 72, 96), (248, 216, 64)])
    for k in range(7):
        x = 8 + 48 * k
        draw.ellipse([x, 62 - 5 * (k % 3), x + 44, 86], fill=grass + 1 + k % 2)
    for k in range(40):
        x, y = (k * 71) % 316, 92 + (k * 37) % 64
        draw.rectangle([x, y, x + 1, y + 1], fill=grass + 8 + k % 2)
    save_picture(meadow, os.path.join(game, 'Backdrop'), 'Meadow')

    shore, draw, sea = sky_and_ground(shades((136, 184, 240), (224, 236, 252), 10),
                                      shades((56, 120, 200), (96, 168, 224), 4) + shades((232, 208, 152), (200, 168, 112), 4),
                                      horizon=72)
    for y in range(72, 112):
        draw.line([0, y, 319, y], fill=sea + (y - 72) * 4 // 40)
    for y in range(112, 160):
        draw.line([0, y, 319, y], fill=sea + 4 + (y - 112) * 4 // 48)
    for k in range(10):
        x = 16 + 32 * k
        draw.arc([x, 84 + 6 * (k % 3), x + 20, 92 + 6 * (k % 3)], 200, 340, fill=sea + 3)
    save_picture(shore, os.path.join(game, 'Backdrop'), 'Shore')

    colours = [(0, 0, 0)] + shades((16, 40, 112), (72, 136, 216), 8)
    waves = new_picture(320, 240, colours)
    for y in range(240):
        for x in range(320):
            crest = math.sin(x / 16.0 + (y // 20) * 1.7) * 4
            waves.putpixel((x, y), 1 + int((y % 20 + crest + 4) * 8 // 28) % 8)
    save_picture(waves, os.path.join(game, 'Frame'), 'Waves')


def encounter_monsters(game):
    """The meadow's monsters and the guard with his hound, on transparent index 0."""
    def wolf(d):
        d.polygon([(4, 30), (14, 18), (34, 18), (40, 8), (46, 16), (42, 26), (40, 40), (34, 40), (32, 30),
                   (16, 30), (14, 40), (8, 40)], fill=1, outline=2)

    def hornet(d):
        d.ellipse([8, 4, 30, 20], fill=3, outline=2)
        d.ellipse([10, 18, 40, 38], fill=1, outline=2)
        for y in (24, 30):
            d.line([14, y, 38, y], fill=2, width=2)
        d.polygon([(40, 28), (47, 30), (40, 33)], fill=2)

    def eel(d):
        d.arc([0, 8, 28, 40], 200, 360, fill=1, width=8)
        d.arc([20, 8, 47, 40], 20, 180, fill=1, width=8)
        d.ellipse([36, 4, 47, 16], fill=1, outline=2)

    def crab(d):
        d.ellipse([8, 20, 40, 42], fill=1, outline=2)
        for x in (2, 34):
            d.ellipse([x, 6, x + 12, 18], fill=1, outline=2)
        for x in (10, 16, 30, 36):
            d.line([x, 38, x - 4 + (x > 24) * 8, 47], fill=2, width=2)

    def hound(d):
        d.polygon([(2, 26), (10, 14), (30, 16), (38, 4), (47, 12), (42, 22), (40, 42), (34, 42), (32, 30),
                   (14, 30), (12, 42), (6, 42)], fill=1, outline=2)
        d.rectangle([36, 20, 44, 22], fill=3)

    def guard(d):
        d.rectangle([14, 24, 34, 58], fill=1, outline=2)
        d.ellipse([16, 4, 32, 22], fill=3, outline=2)
        d.rectangle([14, 2, 34, 8], fill=2)
        d.line([40, 6, 40, 62], fill=2, width=3)
        d.polygon([(36, 6), (40, 0), (44, 6)], fill=3)
        d.rectangle([6, 28, 14, 46], fill=2)

    monsters = {
        'Wolf': (48, ((136, 136, 152), (56, 56, 72), (255, 255, 255)), wolf, (36, 20)),
        'Hornet': (48, ((232, 192, 48), (64, 48, 24), (208, 232, 255)), hornet, (16, 10)),
        'Eel': (48, ((64, 160, 120), (24, 72, 56), (255, 255, 255)), eel, (40, 8)),
        'Crab': (48, ((224, 88, 64), (112, 32, 24), (255, 255, 255)), crab, (16, 26)),
        'Hound': (48, ((160, 112, 72), (72, 48, 24), (255, 255, 255)), hound, (40, 8)),
        'Guard': (64, ((72, 96, 168), (32, 32, 48), (232, 200, 168)), guard, (20, 10)),
    }
    for name, (size, (body, edge, light), shape, eye) in monsters.items():
        picture = new_picture(48, size, [(0, 0, 0), body, edge, light, (16, 16, 16)])
        draw = ImageDraw.Draw(picture)
        shape(draw)
        draw.rectangle([eye[0], eye[1], eye[0] + 2, eye[1] + 2], fill=4)
        save_picture(picture, os.path.join(game, 'Monster'), name)


def rage_animation(game):
    """'Rage': five 96 x 96 cells of a flame burst, growing."""
    colours = [(0, 0, 0)] + shades((255, 248, 176), (200, 40, 16), 6)
    picture = new_picture(480, 96, colours)
    draw = ImageDraw.Draw(picture)
    for cell in range(5):
        cx, cy = 96 * cell + 48, 56
        for ring in range(6):
            r = (8 + 7 * cell) * (6 - ring) // 6
            points = []
            for k in range(12):
                angle = k * math.pi / 6 + cell * 0.3
                reach = r * (1.0 if k % 2 == 0 else 0.6)
                points.append((cx + reach * math.cos(angle), cy - abs(reach * math.sin(angle)) * 1.4))
            draw.polygon(points, fill=6 - ring)
    save_picture(picture, os.path.join(game, 'Battle'), 'Rage')


def hero_battlers(game):
    """'Heroes' of folder BattleCharSet: for each of the four heroes eight rows of three 48 x 48 frames,
    facing left: idle, attack, skill, fallen, hurt, defend, walk, victory."""
    colours = [(0, 0, 0), (40, 32, 32), (248, 216, 184), (96, 64, 40), (208, 208, 216), (120, 96, 64)]
    bodies = [(64, 96, 200), (128, 32, 48), (64, 160, 80), (200, 160, 48)]
    colours += bodies + [(24, 24, 32)]
    picture = new_picture(144, 4 * 8 * 48, colours)
    draw = ImageDraw.Draw(picture)
    for hero in range(4):
        body = 6 + hero
        for row in range(8):
            for frame in range(3):
                x, y = 48 * frame, 48 * (8 * hero + row)
                if row == 3:
                    # Fallen: lying on the ground.
                    draw.rectangle([x + 8, y + 36, x + 34, y + 43], fill=body, outline=1)
                    draw.ellipse([x + 30, y + 32, x + 43, y + 45], fill=2, outline=1)
                    continue
                lean = {1: -4 * frame, 2: -2, 4: 3, 6: (0, -2, 2)[frame]}.get(row, 0)
                bob = (0, 1, 0)[frame] if row in (0, 6, 7) else 0
                top = y + 8 + bob
                # Legs, body, head and hair, the face to the left.
                draw.rectangle([x + 19 + lean, top + 26, x + 21 + lean, top + 37], fill=1)
                draw.rectangle([x + 25 + lean, top + 26, x + 27 + lean, top + 37], fill=1)
                draw.rectangle([x + 16 + lean, top + 13, x + 30 + lean, top + 27], fill=body, outline=1)
                draw.ellipse([x + 15 + lean, top, x + 30 + lean, top + 14], fill=2, outline=1)
                if hero == 1:
                    # Tam: spiky black hair under a white headband.
                    draw.polygon([(x + 14 + lean, top + 6), (x + 15 + lean, top - 3), (x + 19 + lean, top + 1),
                                  (x + 22 + lean, top - 4), (x + 25 + lean, top), (x + 29 + lean, top - 3),
                                  (x + 31 + lean, top + 6)], fill=10)
                    draw.line([x + 15 + lean, top + 4, x + 30 + lean, top + 4], fill=4)
                    draw.line([x + 30 + lean, top + 4, x + 35 + lean, top + 7], fill=7)
                else:
                    draw.chord([x + 15 + lean, top - 1, x + 30 + lean, top + 10], 180, 360, fill=3)
                picture.putpixel((x + 18 + lean, top + 8), 1)
                if row == 1:
                    # The arm that swings the weapon (drawn from BattleWeapon).
                    hand = [(x + 18 + lean, top + 6), (x + 11 + lean, top + 12), (x + 10 + lean, top + 20)][frame]
                    draw.line([x + 18 + lean, top + 16, hand[0], hand[1]], fill=body, width=3)
                elif row == 2:
                    draw.ellipse([x + 4, top + 8 - 2 * frame, x + 12, top + 16 - 2 * frame], fill=4)
                elif row == 5:
                    draw.rectangle([x + 10 + lean, top + 12, x + 15 + lean, top + 28], fill=5, outline=1)
                elif row == 7:
                    draw.line([x + 30, top + 14, x + 36, top + 2 - frame], fill=body, width=3)
    save_picture(picture, os.path.join(game, 'BattleCharSet'), 'Heroes')


def hero_weapons(game):
    """'Weapons' of folder BattleWeapon: three 64 x 64 frames a row, swung to the left from the hand at
    (24, 32): a sword, an axe and a staff."""
    colours = [(0, 0, 0), (40, 32, 32), (216, 224, 232), (144, 152, 168), (120, 80, 40), (96, 200, 255)]
    picture = new_picture(192, 192, colours)
    draw = ImageDraw.Draw(picture)
    tips = [(34, 4), (4, 12), (2, 44)]
    for row in range(3):
        for frame, (tx, ty) in enumerate(tips):
            x, y = 64 * frame, 64 * row
            hx, hy = x + 24, y + 32 - 8 * (2 - frame) // 2
            tip = (x + tx, y + ty)
            if row == 0:
                draw.line([hx, hy, tip[0], tip[1]], fill=2, width=3)
                draw.line([hx, hy, tip[0], tip[1]], fill=3, width=1)
            elif row == 1:
                draw.line([hx, hy, tip[0], tip[1]], fill=4, width=3)
                draw.ellipse([tip[0] - 6, tip[1] - 6, tip[0] + 6, tip[1] + 6], fill=3, outline=1)
            else:
                draw.line([hx, hy, tip[0], tip[1]], fill=4, width=2)
                draw.ellipse([tip[0] - 4, tip[1] - 4, tip[0] + 4, tip[1] + 4], fill=5, outline=1)
    save_picture(picture, os.path.join(game, 'BattleWeapon'), 'Weapons')


def tune_midi(melody, bass, tempo, lead, low, eighth=240):
    """A two-voice standard MIDI file, format 0: melody notes (0 a rest) and one bass note per two."""
    events = bytearray()
    events += b'\x00\xFF\x51\x03' + tempo.to_bytes(3, 'big')
    events += bytes([0, 0xC0, lead, 0, 0xC1, low])
    pending = 0
    for n, note in enumerate(melody):
        if n % 2 == 0 and n // 2 < len(bass):
            events += varlen(pending) + bytes([0x91, bass[n // 2], 72])
            pending = 0
        if note:
            events += varlen(pending) + bytes([0x90, note, 100])
            events += varlen(eighth - 10) + bytes([0x80, note, 0])
            pending = 10
        else:
            pending += eighth
        if n % 2 == 1 and n // 2 < len(bass):
            events += varlen(pending) + bytes([0x81, bass[n // 2], 0])
            pending = 0
    events += varlen(pending) + b'\xFF\x2F\x00'
    return b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' + struct.pack('>I', len(events)) + bytes(events)


def encounter_sounds_and_music(game):
    music = os.path.join(game, 'Music')
    os.makedirs(music, exist_ok=True)
    tunes = {
        'Meadow': ([67, 69, 71, 74, 72, 71, 69, 67, 69, 71, 72, 71, 69, 67, 64, 0,
                    67, 69, 71, 74, 76, 74, 72, 71, 69, 67, 69, 71, 67, 0, 67, 0],
                   [43, 43, 48, 48, 45, 45, 50, 50, 43, 43, 48, 48, 45, 50, 43, 43], 500000, 73, 32),
        'Battle': ([64, 64, 67, 64, 70, 69, 67, 64, 62, 62, 65, 62, 69, 67, 65, 62,
                    64, 67, 71, 72, 71, 67, 64, 0, 76, 74, 72, 71, 69, 68, 69, 0],
                   [40, 40, 40, 40, 38, 38, 38, 38, 40, 40, 40, 40, 45, 44, 45, 45], 330000, 30, 33),
        'Victory': ([72, 72, 72, 72, 68, 0, 70, 0, 72, 0, 70, 72, 0, 0, 0, 0],
                    [48, 48, 44, 46, 48, 48, 48, 48], 400000, 56, 32),
        'Inn': ([72, 76, 79, 84, 79, 76, 72, 0], [48, 48, 53, 48], 600000, 10, 32),
        'Fallen': ([69, 0, 68, 0, 67, 0, 66, 66, 65, 0, 64, 0, 0, 0, 0, 0], [45, 44, 43, 42, 41, 40, 40, 40], 750000, 19, 32),
        # The village on a nylon guitar, the house slow on a vibraphone.
        'Village': ([67, 64, 67, 72, 71, 67, 69, 67, 65, 69, 72, 69, 67, 64, 62, 60,
                     64, 67, 72, 76, 74, 72, 71, 69, 67, 69, 71, 72, 67, 0, 60, 0],
                    [48, 48, 53, 53, 43, 43, 48, 48, 48, 48, 53, 53, 43, 43, 48, 48], 560000, 24, 32),
        'Home': ([60, 64, 67, 64, 65, 69, 72, 69, 67, 64, 60, 64, 62, 65, 67, 0,
                  60, 64, 67, 72, 71, 67, 65, 62, 64, 62, 60, 0, 60, 0, 0, 0],
                 [48, 48, 53, 53, 48, 48, 43, 43, 48, 48, 53, 50, 48, 43, 48, 48], 720000, 11, 32),
    }
    for name, (melody, bass, tempo, lead, low) in tunes.items():
        with open(os.path.join(music, name + '.mid'), 'wb') as out:
            out.write(tune_midi(melody, bass, tempo, lead, low))
    sound = os.path.join(game, 'Sound')
    effects = {
        'Encounter': ([(440, 0.05), (660, 0.05), (880, 0.05), (1320, 0.12)], True),
        'Escape': ([(1200, 0.04), (900, 0.04), (600, 0.04), (400, 0.06)], False),
        'Swing': ([(320, 0.03), (260, 0.05)], True),
        'Hit': ([(180, 0.06), (120, 0.08)], True),
        'Hurt': ([(240, 0.05), (150, 0.1)], True),
        'Miss': ([(1600, 0.03), (1900, 0.03)], False),
        'Vanish': ([(880, 0.05), (660, 0.05), (440, 0.05), (330, 0.1)], False),
        'Rage': ([(110, 0.1), (90, 0.15), (70, 0.2)], True),
    }
    for name, (pieces, square) in effects.items():
        write_sound(os.path.join(sound, name + '.wav'), pieces, square=square)


def encounter_art(game):
    encounter_backdrops(game)
    encounter_monsters(game)
    rage_animation(game)
    hero_battlers(game)
    hero_weapons(game)
    encounter_sounds_and_music(game)


# ---- Music: a short tune, standard MIDI file format 0

def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def theme_midi():
    ticks = 240  # an eighth note at 480 ticks a quarter
    melody = [72, 76, 79, 76, 77, 74, 71, 74, 72, 76, 79, 84, 83, 79, 77, 74,
              76, 72, 74, 71, 72, 67, 69, 71, 72, 76, 74, 71, 72, 0, 72, 0]
    bass = [48, 48, 55, 55, 53, 53, 50, 50, 48, 48, 55, 55, 53, 53, 55, 55]
    events = bytearray()
    events += b'\x00\xFF\x51\x03' + (600000).to_bytes(3, 'big')  # 100 beats a minute
    events += b'\x00\xC0\x49'  # flute on channel 1
    events += b'\x00\xC1\x20'  # acoustic bass on channel 2
    pending = 0
    for n, note in enumerate(melody):
        bass_note = bass[n // 2] if n % 2 == 0 else None
        if bass_note:
            events += varlen(pending) + bytes([0x91, bass_note, 80])
            pending = 0
        if note:
            events += varlen(pending) + bytes([0x90, note, 96])
            events += varlen(ticks - 10) + bytes([0x80, note, 0])
            pending = 10
        else:
            pending += ticks
        if bass_note is None:
            events += varlen(pending) + bytes([0x81, bass[n // 2], 0])
            pending = 0
    events += varlen(pending) + b'\xFF\x2F\x00'
    header = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480)
    return header + b'MTrk' + struct.pack('>I', len(events)) + bytes(events)


# ---- Sounds: short synthesised effects, 22050 Hz, 16-bit mono

def write_sound(path, pieces, square=False):
    rate = 22050
    samples = []
    for frequency, seconds in pieces:
        count = int(rate * seconds)
        for i in range(count):
            phase = 2 * math.pi * frequency * i / rate
            value = (1.0 if math.sin(phase) >= 0 else -1.0) if square else math.sin(phase)
            envelope = min(1.0, (count - i) / (rate * 0.02), i / (rate * 0.005) + 0.01)
            samples.append(int(value * envelope * 9000))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(struct.pack('<%dh' % len(samples), *samples))


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_art.py <game folder>')
    game = sys.argv[1]
    save_picture(system_picture(), os.path.join(game, 'System'), 'System')
    save_picture(system2_picture(), os.path.join(game, 'System2'), 'System2')
    save_picture(chipset_picture(), os.path.join(game, 'ChipSet'), 'Meadow')
    save_picture(charset_picture(), os.path.join(game, 'CharSet'), 'Wren')
    save_picture(vehicles_picture(), os.path.join(game, 'CharSet'), 'Vehicles')
    save_picture(faceset_picture(), os.path.join(game, 'FaceSet'), 'Wren')
    save_picture(village_picture(), os.path.join(game, 'CharSet'), 'Village')
    save_picture(tam_picture(), os.path.join(game, 'CharSet'), 'Tam')
    save_picture(tam_face_picture(), os.path.join(game, 'FaceSet'), 'Tam')
    save_picture(title_picture(), os.path.join(game, 'Title'), 'Title')
    battle_pictures(game)
    last_pictures(game)
    encounter_art(game)
    os.makedirs(os.path.join(game, 'Music'), exist_ok=True)
    with open(os.path.join(game, 'Music', 'Theme.mid'), 'wb') as out:
        out.write(theme_midi())
    write_sound(os.path.join(game, 'Sound', 'Cursor.wav'), [(1320, 0.05)])
    write_sound(os.path.join(game, 'Sound', 'Decision.wav'), [(880, 0.06), (1320, 0.09)])
    write_sound(os.path.join(game, 'Sound', 'Cancel.wav'), [(660, 0.06), (440, 0.09)])
    write_sound(os.path.join(game, 'Sound', 'Buzzer.wav'), [(140, 0.2)], square=True)


if __name__ == '__main__':
    main()
