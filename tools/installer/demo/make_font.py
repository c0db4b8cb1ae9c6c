#!/usr/bin/env python3
"""Writes the small bitmap font that the demo's installer installs: a Windows font file (.fon, an NE
module holding one raster FNT 2.0 font), face "Kestrel Mono", 6 x 11 pixels, characters 0x20-0x7E,
drawn from Pillow's built-in bitmap font.

usage: make_font.py <output.fon>
"""
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

FACE = b"Kestrel Mono"
FIRST, LAST = 0x20, 0x7E
WIDTH, HEIGHT, ASCENT = 6, 11, 9


def glyphs():
    font = ImageFont.load_default()
    result = []
    for code in range(FIRST, LAST + 1):
        image = Image.new("1", (WIDTH, HEIGHT), 0)
        ImageDraw.Draw(image).text((0, 0), chr(code), fill=1, font=font)
        result.append(image)
    return result


def fnt():
    images = glyphs()
    count = LAST - FIRST + 2  # one more: the sentinel entry
    header_size = 118
    table_size = count * 4
    bits_offset = header_size + table_size
    bitmaps = b""
    table = b""
    for image in images + [Image.new("1", (WIDTH, HEIGHT), 0)]:
        table += struct.pack("<HH", WIDTH, bits_offset + len(bitmaps))
        # One column of bytes (8 pixels wide) after another, each row a byte.
        for x0 in range(0, WIDTH, 8):
            for y in range(HEIGHT):
                byte = 0
                for bit in range(8):
                    x = x0 + bit
                    if x < WIDTH and image.getpixel((x, y)):
                        byte |= 0x80 >> bit
                bitmaps += bytes([byte])
    face_offset = bits_offset + len(bitmaps)
    size = face_offset + len(FACE) + 1
    header = struct.pack(
        "<HI60sHHHHHHHBBBHBHHBHHBBBBHIIIIB",
        0x0200, size, b"Kestrel demo font".ljust(60, b"\0"),
        0,                 # raster
        8, 96, 96,         # points, vertical and horizontal resolution
        ASCENT, 0, 0,      # ascent, internal and external leading
        0, 0, 0,           # italic, underline, strike-out
        400, 0,            # weight, ANSI character set
        WIDTH, HEIGHT,
        0x31,              # fixed pitch, modern family
        WIDTH, WIDTH,      # average and largest width
        FIRST, LAST, ord("?") - FIRST, ord(" ") - FIRST,
        (WIDTH + 7) // 8 * 8,  # bytes per row of the (unused) strike
        0, face_offset, 0, bits_offset, 0)
    assert len(header) == header_size
    return header + table + bitmaps + FACE + b"\0"


def ne_module(font):
    shift = 4
    align = 1 << shift
    lfanew = 0x40
    ne_size = 0x40
    resources = struct.pack("<H", shift)
    resources += struct.pack("<HHI", 0x8008, 1, 0)
    entry_at = len(resources)
    resources += struct.pack("<HHHHHH", 0, 0, 0x1C30, 0x8001, 0, 0)
    resources += struct.pack("<H", 0)
    names = bytes([len(b"KESTRELMONO")]) + b"KESTRELMONO" + struct.pack("<H", 0) + b"\0"
    resource_table = lfanew + ne_size
    name_table = resource_table + len(resources)
    font_at = (name_table + len(names) + align - 1) // align * align
    resources = (resources[:entry_at]
                 + struct.pack("<HH", font_at >> shift, (len(font) + align - 1) >> shift)
                 + resources[entry_at + 4:])
    mz = bytearray(lfanew)
    mz[0:2] = b"MZ"
    struct.pack_into("<I", mz, 0x3C, lfanew)
    ne = bytearray(ne_size)
    ne[0:2] = b"NE"
    ne[2] = 5  # linker version
    struct.pack_into("<H", ne, 0x0C, 0x8000)  # a library module
    struct.pack_into("<HH", ne, 0x24, resource_table - lfanew, name_table - lfanew)
    struct.pack_into("<HH", ne, 0x28, name_table + len(names) - lfanew, name_table + len(names) - lfanew)
    struct.pack_into("<H", ne, 0x32, shift)
    ne[0x36] = 2  # Windows
    head = bytes(mz) + bytes(ne) + resources + names
    head += b"\0" * (font_at - len(head))
    body = font + b"\0" * ((-len(font)) % align)
    return head + body


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(ne_module(fnt()))


if __name__ == "__main__":
    main()
