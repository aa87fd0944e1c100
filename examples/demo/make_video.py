#!/usr/bin/env python3
"""Makes the demo game's closing video, ending.mpg, into this folder.

Run it again after changing the picture or the sound: `python3 make_video.py`. The frames
(a night sky in which shooting stars fall and the words fade in) and the chimes under them are
drawn sample by sample here, so this script is their source; the `ffmpeg` program (Debian
package `ffmpeg`) encodes them as an MPEG-1 program stream. Building and testing the engine
need only the encoded file, which is kept beside this script.
"""
import math
import os
import random
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT, FPS, SECONDS = 320, 240, 15, 4
RATE = 44100

random.seed(14)
STARS = [(random.randrange(WIDTH), random.randrange(HEIGHT * 3 // 4), random.random()) for _ in range(120)]
# (start second, x, y, dx, dy): where each shooting star starts and how it moves per second
METEORS = [(0.2, 40, 20, 220, 110), (1.0, 180, 10, 160, 120), (1.7, 90, 40, 200, 90), (2.3, 250, 15, 120, 130)]


def put(frame, x, y, colour, weight=1.0):
    if 0 <= x < WIDTH and 0 <= y < HEIGHT:
        i = (y * WIDTH + x) * 3
        for k in range(3):
            frame[i + k] = min(255, int(frame[i + k] + colour[k] * weight))


def render(n):
    t = n / FPS
    frame = bytearray(WIDTH * HEIGHT * 3)
    for y in range(HEIGHT):
        # the sky: deep blue at the top to a violet glow above the hills
        row = bytes((int(10 + 30 * y / HEIGHT), int(8 + 10 * y / HEIGHT), int(40 + 50 * y / HEIGHT))) * WIDTH
        frame[y * WIDTH * 3:(y + 1) * WIDTH * 3] = row
    for x, y, phase in STARS:
        glow = 0.5 + 0.5 * math.sin(t * 4 + phase * 6.28)
        put(frame, x, y, (200, 200, 230), 0.3 + 0.7 * glow)
    for start, x0, y0, dx, dy in METEORS:
        age = t - start
        if 0 <= age < 0.8:
            for tail in range(24):
                back = age - tail * 0.006
                if back < 0:
                    break
                put(frame, int(x0 + dx * back), int(y0 + dy * back), (255, 240, 180), 1.0 - tail / 24)
    hills = [int(HEIGHT - 40 - 18 * math.sin(x / 37.0) - 9 * math.sin(x / 13.0)) for x in range(WIDTH)]
    for x in range(WIDTH):
        for y in range(max(0, hills[x]), HEIGHT):
            i = (y * WIDTH + x) * 3
            frame[i:i + 3] = b"\x08\x10\x0c"
    if t > 2.5:
        # a band of light where the words of the ending stand, fading in
        fade = min(1.0, (t - 2.5) / 1.0)
        for y in range(HEIGHT // 2 - 6, HEIGHT // 2 + 6):
            for x in range(WIDTH // 4, WIDTH * 3 // 4):
                put(frame, x, y, (120, 110, 60), fade * (1 - abs(y - HEIGHT // 2) / 6))
    return bytes(frame)


def chimes():
    samples = []
    for n in range(RATE * SECONDS):
        t = n / RATE
        v = 0.0
        for start, *_ in METEORS:
            age = t - start
            if age >= 0:
                v += 0.25 * math.exp(-age * 3) * math.sin(2 * math.pi * 1318.5 * age)
                v += 0.15 * math.exp(-age * 2) * math.sin(2 * math.pi * 1975.5 * age)
        s = int(max(-1.0, min(1.0, v)) * 20000)
        samples.append(struct.pack("<hh", s, s))
    return b"".join(samples)


def main():
    with tempfile.TemporaryDirectory() as scratch:
        frames = os.path.join(scratch, "frames.rgb")
        sound = os.path.join(scratch, "sound.raw")
        with open(frames, "wb") as out:
            for n in range(FPS * SECONDS):
                out.write(render(n))
        with open(sound, "wb") as out:
            out.write(chimes())
        subprocess.run(["ffmpeg", "-y", "-loglevel", "error",
                        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{WIDTH}x{HEIGHT}", "-r", str(FPS), "-i", frames,
                        "-f", "s16le", "-ar", str(RATE), "-ac", "2", "-i", sound,
                        "-c:v", "mpeg1video", "-b:v", "500k", "-r", "25", "-c:a", "mp2", "-b:a", "96k",
                        "-f", "mpeg", os.path.join(HERE, "ending.mpg")], check=True)


if __name__ == "__main__":
    main()
