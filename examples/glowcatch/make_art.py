#!/usr/bin/env python3
"""make_art.py - draws the art of the glowcatch example: sprites, the sky and
the font, written as 8-bit RGBA PNG files into the folder given as argument.

Standard library only. Every picture comes from fixed formulas and a fixed
pseudo-random sequence, so the files (and the game's golden screenshots) are
the same on every machine.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def blank(width, height):
    return [[(0, 0, 0, 0) for _ in range(width)] for _ in range(height)]


def clamp(v):
    return max(0, min(255, int(round(v))))


class Lcg:
    """A small fixed pseudo-random sequence (the same on every Python)."""

    def __init__(self, seed):
        self.state = seed

    def next(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n


def orb_frames():
    """Six 24 x 24 frames of a glowing orb whose halo swells and fades."""
    size, frames = 24, 6
    img = blank(size * frames, size)
    for f in range(frames):
        pulse = 0.5 + 0.5 * math.sin(f * 2 * math.pi / frames)
        halo = 8.5 + 3.0 * pulse
        for y in range(size):
            for x in range(size):
                d = math.hypot(x - 11.5, y - 11.5)
                if d < 6.0:
                    hot = max(0.0, 1.0 - math.hypot(x - 10.0, y - 10.0) / 4.0)
                    img[y][f * size + x] = (255, clamp(215 + 40 * hot), clamp(90 + 165 * hot), 255)
                elif d < halo:
                    t = (halo - d) / (halo - 6.0)
                    img[y][f * size + x] = (255, 220, 80, clamp(230 * t * (0.6 + 0.4 * pulse)))
    return size * frames, size, img


def rock():
    """A 28 x 28 grey rock with a lumpy edge and two dark pits."""
    size = 28
    img = blank(size, size)
    for y in range(size):
        for x in range(size):
            a = math.atan2(y - 13.5, x - 13.5)
            edge = 12.0 + 1.6 * math.sin(3 * a) + 0.9 * math.cos(5 * a + 1)
            d = math.hypot(x - 13.5, y - 13.5)
            if d >= edge:
                continue
            shade = 0.55 + 0.45 * (1 - math.hypot(x - 9, y - 9) / 24)
            pit = math.hypot(x - 17, y - 10) < 3 or math.hypot(x - 9, y - 18) < 2.3
            if pit:
                shade *= 0.55
            if d > edge - 1.3:
                shade *= 0.6
            img[y][x] = (clamp(150 * shade), clamp(140 * shade), clamp(135 * shade), 255)
    return size, size, img


def cart_frames():
    """Four 32 x 32 frames of a small cart with a basket; its wheels turn."""
    w, h, frames = 32, 32, 4
    img = blank(w * frames, h)
    for f in range(frames):
        def put(x, y, c):
            if 0 <= x < w and 0 <= y < h:
                img[y][f * w + x] = c
        # Basket: a bowl of woven bands, lighter at the rim.
        for y in range(8, 22):
            inset = (y - 8) // 4
            for x in range(3 + inset, 29 - inset):
                band = (x + y + (y // 3)) % 4 < 2
                base = (190, 120, 60) if band else (160, 95, 45)
                if y == 8 or y == 9:
                    base = (230, 170, 90)
                put(x, y, base + (255,))
        # Axle.
        for x in range(6, 26):
            put(x, 22, (70, 60, 60, 255))
        # Wheels with a spoke that turns a quarter turn over the frames.
        for cx in (9, 23):
            cy = 25
            for y in range(h):
                for x in range(w):
                    d = math.hypot(x - cx, y - cy)
                    if 3.2 <= d < 5.2:
                        put(x, y, (50, 45, 50, 255))
                    elif d < 3.2:
                        put(x, y, (120, 110, 100, 255))
            ang = f * math.pi / 4
            for t in range(-3, 4):
                put(int(round(cx + t * math.cos(ang))), int(round(cy + t * math.sin(ang))), (240, 220, 120, 255))
        # A lantern hook above the basket.
        for y in range(2, 8):
            put(16, y, (90, 80, 80, 255))
        for x in range(13, 20):
            put(x, 2, (90, 80, 80, 255))
    return w * frames, h, img


def heart():
    size = 16
    img = blank(size, size)
    for y in range(size):
        for x in range(size):
            u, v = (x - 7.5) / 7.0, (7.0 - y) / 7.0 + 0.15
            if (u * u + v * v - 0.6) ** 3 - u * u * v ** 3 < 0:
                light = 1.0 - 0.4 * math.hypot(x - 5, y - 5) / 10
                img[y][x] = (clamp(235 * light), clamp(50 * light), clamp(80 * light), 255)
    return size, size, img


def spark():
    size = 8
    img = blank(size, size)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - 3.5, y - 3.5)
            if d < 4:
                img[y][x] = (255, 240, 160, clamp(255 * (1 - d / 4)))
    return size, size, img


def sky():
    """The 640 x 480 backdrop: a night gradient, stars and two rows of hills."""
    w, h = 640, 480
    rng = Lcg(20261216)
    img = []
    for y in range(h):
        t = y / (h - 1)
        img.append([(clamp(12 + 60 * t), clamp(14 + 22 * t), clamp(48 + 60 * t), 255)] * w)
        img[-1] = list(img[-1])
    for _ in range(140):
        x, y, b = rng.next(w), rng.next(300), 120 + rng.next(136)
        img[y][x] = (b, b, clamp(b + 20), 255)
    for x in range(w):
        far = int(350 + 25 * math.sin(x / 70.0) + 12 * math.sin(x / 23.0 + 2))
        near = int(420 + 14 * math.sin(x / 45.0 + 1) + 6 * math.sin(x / 13.0))
        for y in range(far, h):
            img[y][x] = (30, 40, 70, 255)
        for y in range(min(near, 448), h):
            img[y][x] = (22, 60, 40, 255)
        for y in range(448, h):
            img[y][x] = (40, 90, 50, 255) if (x // 8 + y // 8) % 2 else (35, 80, 45, 255)
    return w, h, img


# The 5 x 6 shapes of characters 32..127: bit 5 * row + column set means ink
# (the same shapes as the engine's built-in font).
GLYPHS = [
    0x00000000, 0x08021080, 0x00002940, 0x15F57D40, 0x08E619C4, 0x14222140, 0x0ED114E0, 0x00001080,
    0x08210880, 0x04421040, 0x09575480, 0x08471080, 0x04400000, 0x00070000, 0x08000000, 0x04222100,
    0x00E5294E, 0x004210C4, 0x00E1390E, 0x00E4390E, 0x0084394A, 0x00E4384E, 0x00E5384E, 0x0042210E,
    0x00E5394E, 0x00E4394E, 0x00020080, 0x00220080, 0x00820888, 0x000701C0, 0x00222082, 0x0040310E,
    0x00E0B526, 0x00A5394E, 0x00E5194E, 0x00E5094E, 0x00E52946, 0x00E1384E, 0x0021384E, 0x00E5284E,
    0x00A5394A, 0x00E2108E, 0x00E5210C, 0x00A5194A, 0x00E10842, 0x015AD6BF, 0x00A5294E, 0x00E5294E,
    0x0021394E, 0x00F294A7, 0x00A5194E, 0x00E4384E, 0x0042108E, 0x00E5294A, 0x0045294A, 0x01FAD6B5,
    0x00A5114A, 0x0042394A, 0x00E1110E, 0x00610846, 0x01041041, 0x00621086, 0x00000144, 0x00E00000,
    0x00000082, 0x00E53000, 0x00E53842, 0x00E13800, 0x00E53908, 0x08273800, 0x00423888, 0x08873800,
    0x00A51842, 0x00421004, 0x04421004, 0x00A32842, 0x00421084, 0x015ABC00, 0x00A51800, 0x00E53800,
    0x04E51800, 0x10E53000, 0x00253800, 0x00E409C0, 0x00C23884, 0x00C52800, 0x00452800, 0x00EAD400,
    0x00A22800, 0x1C872800, 0x00E121C0, 0x00821888, 0x00421084, 0x00223082, 0x0002A800, 0x3F18C63F,
]


def font():
    """256 x 128: 16 x 8 cells of 16 x 16 for characters 0..127. Each shape
    pixel becomes a 2 x 2 block, white fading to gold downwards, with a dark
    outline; everything else is transparent."""
    cell = 16
    img = blank(16 * cell, 8 * cell)
    for c in range(32, 128):
        word = GLYPHS[c - 32]
        cx, cy = (c % 16) * cell, (c // 16) * cell
        ink = set()
        for row in range(6):
            for col in range(5):
                if word >> (5 * row + col) & 1:
                    for dy in range(2):
                        for dx in range(2):
                            ink.add((2 + 2 * col + dx, 2 + 2 * row + dy))
        for (x, y) in ink:
            t = (y - 2) / 11.0
            img[cy + y][cx + x] = (255, clamp(255 - 60 * t), clamp(230 - 170 * t), 255)
        for (x, y) in ink:
            for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1), (x + 1, y + 1)):
                if (nx, ny) not in ink and 0 <= nx < cell and 0 <= ny < cell:
                    img[cy + ny][cx + nx] = (20, 10, 30, 255)
    return 16 * cell, 8 * cell, img


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_art.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (("orb.png", orb_frames), ("rock.png", rock), ("cart.png", cart_frames),
                       ("heart.png", heart), ("spark.png", spark), ("sky.png", sky), ("glowfont.png", font)):
        w, h, img = make()
        write_png(os.path.join(out, name), w, h, img)


if __name__ == "__main__":
    main()
