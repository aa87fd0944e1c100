#!/usr/bin/env python3
"""Draws the demo game's pictures (24-bit BMP files) into this folder.

Run it again after changing a picture: `python3 make_pictures.py`. Everything is drawn from
simple shapes and gradients, so the pictures are our own and the script is their source.
"""
import math
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = (255, 0, 255)  # the top-left pixel of a "leftup" picture is its transparent colour


class Picture:
    def __init__(self, width, height, fill=(0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [list(fill) for _ in range(width * height)]

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def put(self, x, y, rgb, alpha=1.0):
        if 0 <= x < self.width and 0 <= y < self.height:
            p = self.pixels[y * self.width + x]
            if alpha >= 1.0:
                p[0], p[1], p[2] = rgb
            elif tuple(p) == KEY:
                # Nothing to blend with on the transparent colour: a soft edge there would leave
                # a magenta fringe on screen, so the pixel is either drawn or left transparent.
                if alpha >= 0.5:
                    p[0], p[1], p[2] = rgb
            else:
                for i in range(3):
                    p[i] = int(p[i] * (1 - alpha) + rgb[i] * alpha + 0.5)

    def save(self, name):
        stride = (self.width * 3 + 3) & ~3
        rows = []
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for x in range(self.width):
                r, g, b = self.pixels[y * self.width + x]
                row += bytes((b, g, r))
            row += bytes(stride - len(row))
            rows.append(bytes(row))
        data = b"".join(rows)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(header + info + data)


def lerp(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t + 0.5) for i in range(3))


def gradient(pic, stops):
    """Vertical gradient through (position 0..1, colour) stops."""
    for y in range(pic.height):
        t = y / (pic.height - 1)
        for i in range(len(stops) - 1):
            (t0, c0), (t1, c1) = stops[i], stops[i + 1]
            if t0 <= t <= t1:
                colour = lerp(c0, c1, (t - t0) / (t1 - t0))
                break
        for x in range(pic.width):
            pic.put(x, y, colour)


def disc(pic, cx, cy, r, rgb, soft=1.5, alpha=1.0):
    for y in range(int(cy - r - soft - 1), int(cy + r + soft + 2)):
        for x in range(int(cx - r - soft - 1), int(cx + r + soft + 2)):
            d = math.hypot(x - cx, y - cy)
            if d <= r + soft:
                a = 1.0 if d <= r else 1.0 - (d - r) / soft
                pic.put(x, y, rgb, a * alpha)


def glow(pic, cx, cy, r, rgb, strength=0.6):
    for y in range(int(cy - r), int(cy + r) + 1):
        for x in range(int(cx - r), int(cx + r) + 1):
            d = math.hypot(x - cx, y - cy) / r
            if d < 1:
                pic.put(x, y, rgb, strength * (1 - d) ** 2)


def hills(pic, base, amplitude, phase, rgb, seed):
    rnd = random.Random(seed)
    waves = [(rnd.uniform(0.004, 0.012), rnd.uniform(0, 6.28), rnd.uniform(0.4, 1.0)) for _ in range(3)]
    for x in range(pic.width):
        h = sum(a * math.sin(x * f + p + phase) for f, p, a in waves) / len(waves)
        top = int(base - amplitude * h)
        for y in range(max(top, 0), pic.height):
            pic.put(x, y, rgb)


def stars(pic, count, seed, max_y):
    rnd = random.Random(seed)
    for _ in range(count):
        x, y = rnd.randrange(pic.width), rnd.randrange(max_y)
        b = rnd.uniform(0.4, 1.0)
        pic.put(x, y, (255, 255, 240), b)
        if b > 0.9:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                pic.put(x + dx, y + dy, (255, 255, 240), 0.4)


def title():
    pic = Picture(640, 480)
    gradient(pic, [(0, (8, 10, 40)), (0.6, (40, 40, 110)), (1, (120, 70, 120))])
    stars(pic, 420, 1, 360)
    glow(pic, 470, 110, 90, (255, 240, 200), 0.35)
    disc(pic, 470, 110, 34, (255, 248, 220))
    hills(pic, 400, 40, 0, (20, 18, 40), 7)
    hills(pic, 440, 25, 2, (10, 8, 24), 9)
    pic.save("title.bmp")


def evening():
    pic = Picture(640, 480)
    gradient(pic, [(0, (60, 70, 150)), (0.45, (240, 140, 110)), (0.7, (255, 200, 130)), (1, (255, 220, 160))])
    glow(pic, 200, 300, 160, (255, 230, 170), 0.7)
    disc(pic, 200, 300, 40, (255, 240, 200))
    hills(pic, 330, 50, 1, (120, 70, 90), 3)
    hills(pic, 380, 40, 4, (70, 45, 70), 5)
    # a lone tree on the hill
    for y in range(300, 380):
        for x in range(498, 506):
            pic.put(x, y, (40, 25, 40))
    disc(pic, 502, 285, 32, (45, 35, 55))
    disc(pic, 480, 300, 22, (45, 35, 55))
    disc(pic, 525, 298, 24, (45, 35, 55))
    pic.save("evening.bmp")


def night():
    pic = Picture(640, 480)
    gradient(pic, [(0, (2, 4, 20)), (0.7, (20, 30, 80)), (1, (40, 50, 110))])
    stars(pic, 700, 2, 380)
    # the milky way: a soft diagonal band of faint stars
    rnd = random.Random(4)
    for _ in range(2500):
        t = rnd.random()
        x = int(t * 640 + rnd.gauss(0, 30))
        y = int(40 + t * 260 + rnd.gauss(0, 30))
        pic.put(x, y, (200, 200, 255), rnd.uniform(0.1, 0.5))
    glow(pic, 110, 90, 60, (200, 200, 255), 0.25)
    for y in range(60, 120):  # a crescent: the moon's disc less a disc shifted up and right
        for x in range(80, 140):
            d = math.hypot(x - 110, y - 90) - 22
            cut = math.hypot(x - 120, y - 84) - 20
            a = min(max(0.0, min(1.0, 0.5 - d)), max(0.0, min(1.0, 0.5 + cut)))
            if a > 0:
                pic.put(x, y, (240, 240, 210), a)
    hills(pic, 400, 45, 1, (8, 10, 26), 3)
    for y in range(330, 402):
        for x in range(498, 506):
            pic.put(x, y, (4, 4, 12))
    disc(pic, 502, 315, 32, (5, 6, 16))
    disc(pic, 480, 330, 22, (5, 6, 16))
    disc(pic, 525, 328, 24, (5, 6, 16))
    pic.save("night.bmp")


def character(name, dress, hair, smile):
    """A standing figure on the transparent key colour: hair, face, dress."""
    w, h = 220, 400
    pic = Picture(w, h, KEY)
    cx = w // 2
    # hair behind the head: a rounded crown falling to soft ends at the shoulders
    disc(pic, cx, 112, 64, hair, soft=1.0)
    for y in range(112, 236):
        t = (y - 112) / 124
        half = 64 + 6 * math.sin(t * math.pi) - (18 * (t - 0.85) / 0.15 if t > 0.85 else 0)
        for x in range(int(cx - half), int(cx + half) + 1):
            pic.put(x, y, hair)
    # dress: a bell shape
    for y in range(190, h):
        t = (y - 190) / (h - 190)
        half = 38 + t * 62
        for x in range(int(cx - half), int(cx + half) + 1):
            shade = 1.0 - 0.25 * abs(x - cx) / half
            pic.put(x, y, tuple(int(c * shade) for c in dress))
    # arms at the sides
    for y in range(205, 330):
        for side in (-1, 1):
            ax = cx + side * (44 + (y - 205) * 0.18)
            for x in range(int(ax - 9), int(ax + 10)):
                pic.put(x, y, tuple(int(c * 0.8) for c in dress))
            if y > 315:
                disc(pic, ax, 330, 9, (250, 222, 200), soft=1.0)
    # collar and neck
    for y in range(168, 196):
        for x in range(cx - 14, cx + 15):
            pic.put(x, y, (250, 222, 200))
    for y in range(186, 200):
        for x in range(cx - 40, cx + 41):
            if abs(x - cx) > 12:
                pic.put(x, y, (250, 250, 250))
    # a ribbon at the collar
    for dx in range(-16, 17):
        for dy in range(-abs(dx) // 2, abs(dx) // 2 + 1):
            pic.put(cx + dx, 200 + dy, (220, 70, 90))
    disc(pic, cx, 200, 4, (240, 100, 120), soft=0.8)
    # face
    disc(pic, cx, 120, 52, (252, 226, 206), soft=1.0)
    # fringe
    for y in range(62, 104):
        for x in range(cx - 56, cx + 57):
            dy = y - 62
            edge = 42 - 10 * abs(math.sin((x - cx) / 9.0))
            if dy < edge and math.hypot(x - cx, y - 120) <= 58:
                pic.put(x, y, hair)
    # eyes and mouth
    for ex in (cx - 20, cx + 20):
        disc(pic, ex, 128, 7, (60, 50, 90), soft=0.8)
        disc(pic, ex + 2, 125, 2.2, (255, 255, 255), soft=0.5)
    for x in range(cx - 9, cx + 10):
        y = 150 + (int(3 * (1 - ((x - cx) / 9.0) ** 2)) if smile else 0)
        pic.put(x, y, (190, 90, 90))
    disc(pic, cx - 34, 142, 6, (250, 170, 170), alpha=0.5)
    disc(pic, cx + 34, 142, 6, (250, 170, 170), alpha=0.5)
    pic.put(0, 0, KEY)
    pic.save(name)


def twinkle():
    """Four cells of a twinkling star, side by side, on the key colour."""
    cell = 48
    pic = Picture(cell * 4, cell, KEY)
    for i, size in enumerate((6, 12, 18, 12)):
        cx, cy = i * cell + cell // 2, cell // 2
        for d in range(-size, size + 1):
            a = 1 - abs(d) / (size + 1)
            pic.put(cx + d, cy, (255, 250, 200), a)
            pic.put(cx, cy + d, (255, 250, 200), a)
        disc(pic, cx, cy, 2.5, (255, 255, 255), soft=1)
    pic.put(0, 0, KEY)
    pic.save("twinkle.bmp")


def cursors():
    """Click-wait cursors: three cells each, a bobbing triangle and a page mark."""
    for name, page in (("cursor0.bmp", False), ("cursor1.bmp", True)):
        cell = 24
        pic = Picture(cell * 3, cell, KEY)
        for i, dy in enumerate((0, 2, 4)):
            ox = i * cell
            for y in range(6, 16):
                half = (16 - y) * 0.7 if not page else 7
                for x in range(int(12 - half), int(12 + half) + 1):
                    pic.put(ox + x, y + dy, (255, 230, 120) if not page else (170, 220, 255))
        pic.put(0, 0, KEY)
        pic.save(name)


if __name__ == "__main__":
    title()
    evening()
    night()
    character("hoshino.bmp", (90, 110, 200), (60, 40, 50), True)
    character("hoshino2.bmp", (90, 110, 200), (60, 40, 50), False)
    twinkle()
    cursors()
