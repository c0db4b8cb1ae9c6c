#!/usr/bin/env python3
"""Writes the small seed files of the png, xyz, bmp and draw fuzz targets (run once; the files are kept)."""
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png(width, height, color_type, rows, palette=b'', idat_piece=0, extra=b''):
    raw = b''.join(bytes([f]) + r for f, r in rows)
    packed = zlib.compress(raw)
    pieces = [packed] if not idat_piece else [packed[i:i + idat_piece] for i in range(0, len(packed), idat_piece)]
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, color_type, 0, 0, 0))
    out += extra
    if palette:
        out += chunk(b'PLTE', palette)
    out += b''.join(chunk(b'IDAT', p) for p in pieces) + chunk(b'IEND', b'')
    return out


def bmp(width, height, bits, pixels, palette_entries, compression=0, header=40):
    palette = b''.join(bytes([i * 40 % 256, i * 90 % 256, i * 17 % 256, 0]) for i in range(palette_entries))
    if header == 12:
        info = struct.pack('<IHHHH', 12, width, height, 1, bits)
        palette = b''.join(palette[i:i + 3] for i in range(0, len(palette), 4))
    else:
        info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, len(pixels), 0, 0,
                           palette_entries, 0)
    offset = 14 + len(info) + len(palette)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + info + palette + pixels


def main():
    rnd = random.Random(7)
    # PNG: palette and RGB pictures, every row filter, data split over chunks, extra chunks.
    pal = bytes(rnd.randrange(256) for _ in range(48))
    rows8 = [(y % 5, bytes(rnd.randrange(16) for _ in range(9))) for y in range(6)]
    rows24 = [(y % 5, bytes(rnd.randrange(256) for _ in range(15))) for y in range(5)]
    write('png', 'palette.png', png(9, 6, 3, rows8, pal))
    write('png', 'rgb.png', png(5, 5, 2, rows24))
    write('png', 'split.png', png(5, 5, 2, rows24, idat_piece=7, extra=chunk(b'tEXt', b'k\0v')))
    write('png', 'one_pixel.png', png(1, 1, 2, [(0, b'\x10\x20\x30')]))

    # XYZ: a picture and an empty one.
    palette = bytes(rnd.randrange(256) for _ in range(768))
    pixels = bytes(rnd.randrange(4) for _ in range(7 * 5))
    write('xyz', 'picture.xyz', b'XYZ1' + struct.pack('<HH', 7, 5) + zlib.compress(palette + pixels))
    write('xyz', 'empty.xyz', b'XYZ1' + struct.pack('<HH', 0, 3) + zlib.compress(bytes(768)))

    # BMP: each depth, RLE8, top-down rows and the old header.
    write('bmp', 'bits1.bmp', bmp(9, 3, 1, bytes([0xA5, 0x80, 0, 0] * 3), 2))
    write('bmp', 'bits4.bmp', bmp(5, 3, 4, bytes([0x12, 0x34, 0x50, 0] * 3), 16))
    write('bmp', 'bits8.bmp', bmp(3, 2, 8, bytes([1, 2, 3, 0, 4, 5, 6, 0]), 8))
    write('bmp', 'bits24.bmp', bmp(2, 2, 24, bytes(range(6)) + b'\0\0' + bytes(range(6, 12)) + b'\0\0', 0))
    write('bmp', 'top_down.bmp', bmp(3, -2, 8, bytes([1, 2, 3, 0, 4, 5, 6, 0]), 8))
    write('bmp', 'rle8.bmp', bmp(6, 3, 8, bytes([3, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 4, 5, 0, 1]), 8, 1))
    write('bmp', 'core.bmp', bmp(3, 2, 8, bytes([1, 2, 3, 0, 4, 5, 6, 0]), 8, header=12))

    # Draw: parameter bytes for a few operations.
    for i in range(4):
        write('draw', 'ops%d.bin' % i, bytes(rnd.randrange(256) for _ in range(96)))


if __name__ == '__main__':
    main()
