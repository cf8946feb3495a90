#!/usr/bin/env python3
"""Draws the game's three 15 x 15 pictures as 24-bit uncompressed BMP files.

Run it from anywhere; it rewrites PLUS.bmp, SEGMENT.bmp and WALL.bmp in ../bitmaps.
The files are committed, so the build needs no Python.
"""
import math
import os
import struct

SIZE = 15
WHITE = (255, 255, 255)


def write_bmp(path, pixels):
    """pixels[y][x] = (r, g, b), y = 0 at the top."""
    row_bytes = SIZE * 3
    padding = (4 - row_bytes % 4) % 4
    image_size = (row_bytes + padding) * SIZE
    header = struct.pack('<2sIHHI', b'BM', 54 + image_size, 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE, 1, 24, 0, image_size,
                       2835, 2835, 0, 0)
    body = bytearray()
    for y in reversed(range(SIZE)):          # BMP rows run bottom-up
        for x in range(SIZE):
            r, g, b = pixels[y][x]
            body += bytes((b, g, r))
        body += b'\0' * padding
    with open(path, 'wb') as f:
        f.write(header + info + body)


def blank():
    return [[WHITE] * SIZE for _ in range(SIZE)]


def plus():
    """Green plus sign with a black outline on white."""
    def inside(x, y):
        return (5 <= x <= 9 and 1 <= y <= 13) or (1 <= x <= 13 and 5 <= y <= 9)
    p = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            if not inside(x, y):
                continue
            edge = any(not inside(x + dx, y + dy)
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            if edge:
                p[y][x] = (0, 0, 0)
            elif x == 6 or y == 6:
                p[y][x] = (120, 230, 120)   # a lighter stroke gives it some relief
            else:
                p[y][x] = (20, 170, 40)
    return p


def wall():
    """Orange tile, light along the top and left edges, dark along the bottom and right."""
    p = [[(235, 135, 30)] * SIZE for _ in range(SIZE)]
    for i in range(SIZE):
        for d in (0, 1):
            light = (255, 205, 130) if d == 0 else (250, 175, 85)
            dark = (130, 60, 0) if d == 0 else (185, 95, 15)
            if i >= d and i <= SIZE - 1 - d:
                p[d][i] = light                 # top
                p[i][d] = light                 # left
                p[SIZE - 1 - d][i] = dark       # bottom
                p[i][SIZE - 1 - d] = dark       # right
    return p


def segment():
    """Blue ball lit from the upper left, on white."""
    p = blank()
    cx = cy = 7.0
    radius = 6.8
    hx, hy = 5.0, 4.5                      # where the light strikes
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - cx, y - cy)
            if d > radius:
                continue
            t = min(1.0, math.hypot(x - hx, y - hy) / (radius * 1.6))
            light, dark = (170, 205, 255), (10, 40, 150)
            p[y][x] = tuple(round(light[i] + (dark[i] - light[i]) * t) for i in range(3))
    return p


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'bitmaps')
write_bmp(os.path.join(here, 'PLUS.bmp'), plus())
write_bmp(os.path.join(here, 'WALL.bmp'), wall())
write_bmp(os.path.join(here, 'SEGMENT.bmp'), segment())
