#!/usr/bin/env python3
"""Makes the demo game's music, sound effects and voice into this folder.

Run it again after changing a sound: `python3 make_sounds.py`. The music is written note by
note as standard MIDI files and the effects are synthesised sample by sample, so they are our
own and this script is their source. The voiced line needs espeak-ng (Debian package
`espeak-ng`); without it the voice file already here is kept.
"""
import math
import os
import random
import shutil
import struct
import subprocess
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))


# ---- MIDI ----

def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def midi_file(path, tempo_us, tracks, division=480):
    """tracks: lists of (tick, bytes) events; a tempo track comes first."""
    chunks = []
    meta = [(0, b"\xff\x51\x03" + tempo_us.to_bytes(3, "big"))]
    for events in [meta] + tracks:
        data, last = b"", 0
        for tick, event in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
            data += var_len(tick - last) + event
            last = tick
        data += b"\x00\xff\x2f\x00"
        chunks.append(b"MTrk" + struct.pack(">I", len(data)) + data)
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), division)
    with open(path, "wb") as f:
        f.write(header + b"".join(chunks))


def part(channel, program, notes, volume=100):
    """notes: (start beat, length in beats, pitch, velocity)."""
    events = [(0, bytes([0xC0 | channel, program])), (0, bytes([0xB0 | channel, 7, volume]))]
    for start, length, pitch, velocity in notes:
        on, off = int(start * 480), int((start + length) * 480) - 10
        events.append((on, bytes([0x90 | channel, pitch, velocity])))
        events.append((off, bytes([0x80 | channel, pitch, 0])))
    return events


CHORDS = {"C": (48, 52, 55), "Am": (45, 48, 52), "F": (41, 45, 48), "G": (43, 47, 50),
          "Em": (40, 43, 47), "Dm": (38, 41, 45)}


def piece(path, progression, melody, tempo_bpm, lead, pad, arpeggio):
    bars = len(progression)
    arp, pads, lows = [], [], []
    for bar, name in enumerate(progression):
        root = CHORDS[name]
        for step in range(8):  # eighth notes up and down the chord
            pitch = (root + tuple(p + 12 for p in root))[[0, 1, 2, 3, 4, 3, 2, 1][step]] + 12
            arp.append((bar * 4 + step / 2, 0.5, pitch, 62 if step else 74))
        pads.append((bar * 4, 4, root[0] + 12, 48))
        pads.append((bar * 4, 4, root[2] + 12, 44))
        lows.append((bar * 4, 4, root[0] - 12, 70))
    tune = [(beat, length, pitch, 84) for beat, length, pitch in melody if beat < bars * 4]
    midi_file(path, 60000000 // tempo_bpm,
              [part(0, arpeggio, arp, 80), part(1, pad, pads + lows, 70), part(2, lead, tune, 96)])


def melody(notes):
    """'pitch:beats pitch:beats ...' from beat 0; r is a rest."""
    out, beat = [], 0.0
    for word in notes.split():
        name, length = word.split(":")
        length = float(length)
        if name != "r":
            out.append((beat, length, int(name), 0))
        beat += length
    return [(b, l, p) for b, l, p, _ in out]


# ---- WAVE ----

def write_wave(path, samples, rate):
    """8-bit mono PCM from floats in -1..1 (small files; effects need no more)."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(128 + int(max(-1, min(1, s)) * 120) for s in samples))


def wind(rate=11025, seconds=2.0):
    random.seed(7)
    out, low, band = [], 0.0, 0.0
    n = int(rate * seconds)
    for i in range(n):
        t = i / n
        swell = math.sin(math.pi * t) ** 2
        low += (random.uniform(-1, 1) - low) * (0.02 + 0.06 * swell)
        band += (low - band) * 0.3
        out.append((low - band) * 6 * swell)
    return out


def chime(rate=22050, seconds=1.2):
    out = []
    for i in range(int(rate * seconds)):
        t = i / rate
        s = sum(a * math.sin(2 * math.pi * f * t) * math.exp(-t * d)
                for f, a, d in ((1568, 0.5, 3.0), (2349, 0.3, 4.0), (3136, 0.2, 6.0), (4699, 0.1, 8.0)))
        out.append(s * 0.8)
    return out


# IMA ADPCM keeps the voice small: four bits a sample.
IMA_STEPS = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60,
             66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
             408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707,
             1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132,
             7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
             27086, 29794, 32767]
IMA_INDEX = [-1, -1, -1, -1, 2, 4, 6, 8]


def write_ima_wave(path, pcm, rate, block=256):
    per_block = (block - 4) * 2 + 1
    data = b""
    predictor, index = 0, 0
    for start in range(0, len(pcm), per_block):
        chunk = pcm[start:start + per_block]
        chunk += [chunk[-1]] * (per_block - len(chunk))
        predictor = chunk[0]
        out = struct.pack("<hBB", predictor, index, 0)
        nibbles = []
        for sample in chunk[1:]:
            step = IMA_STEPS[index]
            diff = sample - predictor
            code = 8 if diff < 0 else 0
            diff = abs(diff)
            delta = step >> 3
            for bit, part_step in ((4, step), (2, step >> 1), (1, step >> 2)):
                if diff >= part_step:
                    code |= bit
                    diff -= part_step
                    delta += part_step
            predictor = max(-32768, min(32767, predictor - delta if code & 8 else predictor + delta))
            index = max(0, min(88, index + IMA_INDEX[code & 7]))
            nibbles.append(code)
        out += bytes(nibbles[i] | (nibbles[i + 1] << 4) for i in range(0, len(nibbles), 2))
        data += out
    fmt = struct.pack("<HHIIHHHH", 0x11, 1, rate, rate * block // per_block, block, 4, 2, per_block)
    fact = struct.pack("<I", len(pcm))
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
    body += b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def voice(path, text):
    if not shutil.which("espeak-ng"):
        print("espeak-ng is not installed: keeping", path)
        return
    with tempfile.TemporaryDirectory() as tmp:
        spoken = os.path.join(tmp, "voice.wav")
        subprocess.run(["espeak-ng", "-v", "ja+f3", "-s", "140", "-p", "70", "-w", spoken, text], check=True)
        with wave.open(spoken, "rb") as w:
            rate = w.getframerate()
            frames = w.readframes(w.getnframes())
        pcm = list(struct.unpack("<%dh" % (len(frames) // 2), frames))
    write_ima_wave(path, pcm, rate)


def main():
    piece(os.path.join(HERE, "hill.mid"), ["C", "Am", "F", "G", "C", "Em", "F", "G"],
          melody("67:1 64:1 67:1 72:1 71:1.5 69:0.5 67:2 65:1 69:1 72:1 69:1 67:3 r:1 "
                 "64:1 67:1 72:1 76:1 74:1.5 72:0.5 71:2 69:1 72:1 71:1 74:1 72:4"),
          84, lead=73, pad=48, arpeggio=0)
    piece(os.path.join(HERE, "stars.mid"), ["F", "C", "Dm", "Am", "F", "C", "G", "C"],
          melody("72:2 76:2 79:3 77:1 76:2 74:2 72:4 69:2 72:2 74:3 76:1 74:2 71:2 72:4"),
          66, lead=11, pad=89, arpeggio=8)
    write_wave(os.path.join(HERE, "wind.wav"), wind(), 11025)
    write_wave(os.path.join(HERE, "chime.wav"), chime(), 22050)
    os.makedirs(os.path.join(HERE, "voice"), exist_ok=True)
    voice(os.path.join(HERE, "voice", "hoshino1.wav"), "おそいよ。 もうすぐ、 はじまるのに。")


if __name__ == "__main__":
    main()
