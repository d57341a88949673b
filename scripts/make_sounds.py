#!/usr/bin/env python3
"""Builds the game's sound effects and music loops as small WAV files.

Every sound is synthesised from sine waves, a little noise and simple envelopes, so
the files can be rebuilt at any time and come out byte for byte the same (the noise
uses a fixed seed). Output: content/Sounds/*.wav, 22050 Hz, mono, 16-bit PCM.

    python3 scripts/make_sounds.py            # writes into content/Sounds
    python3 scripts/make_sounds.py OUT_DIR    # writes somewhere else

Standard library only.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2.0 * math.pi


def note(name):
    """Frequency of a note name such as "C5" or "F#3" (A4 = 440 Hz)."""
    steps = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3,
             "G": -2, "G#": -1, "A": 0, "A#": 1, "B": 2}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2.0 ** ((steps[pitch] + 12 * (octave - 4)) / 12.0)


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix_into(buffer, sound, start_seconds, gain=1.0):
    """Adds `sound` to `buffer` from a start time; the buffer never grows."""
    start = int(round(start_seconds * RATE))
    for i, v in enumerate(sound):
        j = start + i
        if j >= len(buffer):
            break
        buffer[j] += v * gain


def tone(freq, seconds, attack=0.005, decay=8.0, harmonics=((1, 1.0),), sweep_to=None):
    """A decaying tone. `decay` is the exponential rate per second; `sweep_to` glides
    the pitch linearly to another frequency over the tone."""
    n = int(round(seconds * RATE))
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq if sweep_to is None else freq + (sweep_to - freq) * (i / max(n - 1, 1))
        phase += TAU * f / RATE
        env = min(1.0, t / attack) if attack > 0 else 1.0
        env *= math.exp(-decay * t)
        # A short fade at the very end so no tone stops with a click.
        tail = n - i
        if tail < 64:
            env *= tail / 64.0
        v = sum(a * math.sin(phase * k) for k, a in harmonics)
        out.append(v * env)
    return out


def noise(seconds, rng, decay=30.0, smoothing=0.0):
    """Decaying white noise; `smoothing` 0..1 is a one-pole low-pass (higher = darker)."""
    n = int(round(seconds * RATE))
    out = []
    last = 0.0
    for i in range(n):
        t = i / RATE
        v = rng.uniform(-1.0, 1.0)
        last = last * smoothing + v * (1.0 - smoothing)
        out.append(last * math.exp(-decay * t))
    return out


def normalise(samples, peak=0.8):
    top = max((abs(v) for v in samples), default=0.0)
    if top == 0.0:
        return samples
    return [v * peak / top for v in samples]


def write_wav(path, samples):
    frames = bytearray()
    for v in samples:
        v = max(-1.0, min(1.0, v))
        frames += struct.pack("<h", int(round(v * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


# ---- the sounds -------------------------------------------------------------------

BELL = ((1, 1.0), (2, 0.3), (3, 0.12))
SOFT = ((1, 1.0), (2, 0.15))


def coin():
    """Two bright notes, the second ringing out: money landing on a stack."""
    out = silence(0.35)
    mix_into(out, tone(note("B5"), 0.07, decay=10, harmonics=BELL), 0.0)
    mix_into(out, tone(note("E6"), 0.28, decay=12, harmonics=BELL), 0.06)
    return normalise(out, 0.7)


def pop(rng):
    """A quick downward blip with a breath of noise: an item jumping onto a slot."""
    out = silence(0.12)
    mix_into(out, tone(900, 0.1, attack=0.002, decay=30, harmonics=SOFT, sweep_to=260), 0.0)
    mix_into(out, noise(0.03, rng, decay=120, smoothing=0.5), 0.0, 0.25)
    return normalise(out, 0.7)


def upgrade():
    """A rising major arpeggio ending on a held octave: an upgrade bought."""
    notes = ["C5", "E5", "G5"]
    out = silence(0.7)
    for i, n in enumerate(notes):
        mix_into(out, tone(note(n), 0.16, decay=9, harmonics=BELL), i * 0.08)
    mix_into(out, tone(note("C6"), 0.45, decay=5, harmonics=BELL), 0.24)
    mix_into(out, tone(note("G5"), 0.45, decay=5, harmonics=SOFT), 0.24, 0.4)
    return normalise(out, 0.75)


def door(rng):
    """A low thud, then a dark creak of filtered noise: the exit door swinging open."""
    out = silence(0.8)
    mix_into(out, tone(70, 0.35, attack=0.004, decay=9, harmonics=SOFT, sweep_to=50), 0.0)
    mix_into(out, noise(0.12, rng, decay=25, smoothing=0.85), 0.0, 0.8)
    creak = tone(190, 0.5, attack=0.08, decay=3, harmonics=((1, 1.0), (2, 0.5), (3, 0.35), (5, 0.2)),
                 sweep_to=240)
    # A slow wobble makes the creak sound like a hinge rather than a note.
    creak = [v * (0.6 + 0.4 * math.sin(TAU * 23 * i / RATE)) for i, v in enumerate(creak)]
    mix_into(out, creak, 0.18, 0.35)
    return normalise(out, 0.8)


def click(rng):
    """A very short tick: buttons and toggles."""
    out = silence(0.04)
    mix_into(out, tone(2200, 0.025, attack=0.0005, decay=180, harmonics=SOFT), 0.0)
    mix_into(out, noise(0.01, rng, decay=400), 0.0, 0.3)
    return normalise(out, 0.6)


def music_loop():
    """Eight seconds at 120 beats per minute: four bars over C, A minor, F and G, with a
    bass on every beat, soft chord pads and a pentatonic melody in eighth notes. Every
    note ends inside the loop, so it repeats without a seam."""
    beat = 0.5
    out = silence(8.0)
    chords = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]),
              ("F2", ["F3", "A3", "C4"]), ("G2", ["G3", "B3", "D4"])]
    melody = [
        "E5", "G5", "A5", "G5", "E5", "D5", "C5", "D5",
        "E5", "C5", "A4", "C5", "E5", "D5", "C5", "A4",
        "A4", "C5", "D5", "C5", "A4", "C5", "F5", "E5",
        "D5", "G5", "E5", "D5", "B4", "D5", "G4", None,
    ]
    for bar, (bass, pad) in enumerate(chords):
        bar_start = bar * 4 * beat
        for b in range(4):
            mix_into(out, tone(note(bass), 0.42, attack=0.01, decay=5, harmonics=SOFT), bar_start + b * beat, 0.5)
        for n in pad:
            mix_into(out, tone(note(n), 1.9, attack=0.15, decay=1.2, harmonics=SOFT), bar_start, 0.12)
    for i, n in enumerate(melody):
        if n is not None:
            mix_into(out, tone(note(n), 0.24, attack=0.006, decay=7, harmonics=BELL), i * beat / 2, 0.35)
    return normalise(out, 0.7)


def pickup_high(rng):
    """The pick-up blip a fifth higher, so a sweep of pick-ups alternates two voices."""
    out = silence(0.12)
    mix_into(out, tone(1350, 0.1, attack=0.002, decay=32, harmonics=SOFT, sweep_to=390), 0.0)
    mix_into(out, noise(0.03, rng, decay=120, smoothing=0.5), 0.0, 0.2)
    return normalise(out, 0.7)


def unload(rng):
    """A round wooden knock with a short pitch drop: an item dropping into a machine."""
    out = silence(0.22)
    mix_into(out, tone(320, 0.18, attack=0.001, decay=28, harmonics=((1, 1.0), (2, 0.35), (3, 0.1)),
                       sweep_to=180), 0.0)
    mix_into(out, noise(0.05, rng, decay=90, smoothing=0.7), 0.0, 0.35)
    return normalise(out, 0.7)


def money():
    """A cascade of five bright coin notes falling into a chord: a pile of money collected."""
    out = silence(0.75)
    for i, n in enumerate(["E6", "C6", "G5", "E6", "G6"]):
        mix_into(out, tone(note(n), 0.3, decay=11, harmonics=BELL), i * 0.055, 0.8 if i < 4 else 1.0)
    mix_into(out, tone(note("C6"), 0.45, decay=6, harmonics=SOFT), 0.26, 0.35)
    return normalise(out, 0.7)


def offer():
    """Two soft shimmering chimes a sixth apart: an offer appeared."""
    out = silence(0.8)
    mix_into(out, tone(note("A5"), 0.5, attack=0.01, decay=5, harmonics=BELL), 0.0)
    mix_into(out, tone(note("F#6"), 0.6, attack=0.01, decay=5, harmonics=BELL), 0.12, 0.8)
    # A little tremolo makes it sparkle without getting louder.
    out = [v * (0.85 + 0.15 * math.sin(TAU * 11 * i / RATE)) for i, v in enumerate(out)]
    return normalise(out, 0.65)


def boost(rng):
    """A rising whoosh under an upward sweep: a timed boost starting."""
    out = silence(0.7)
    mix_into(out, tone(220, 0.6, attack=0.05, decay=2.5, harmonics=SOFT, sweep_to=880), 0.0, 0.8)
    whoosh = noise(0.6, rng, decay=3, smoothing=0.9)
    n = len(whoosh)
    whoosh = [v * min(1.0, 2.0 * i / n) for i, v in enumerate(whoosh)]
    mix_into(out, whoosh, 0.0, 0.9)
    mix_into(out, tone(note("E6"), 0.3, decay=9, harmonics=BELL), 0.38, 0.5)
    return normalise(out, 0.7)


def level_complete():
    """A short fanfare: three rising notes and a held major chord, a level done."""
    out = silence(1.6)
    for i, n in enumerate(["G4", "C5", "E5"]):
        mix_into(out, tone(note(n), 0.2, decay=7, harmonics=BELL), i * 0.12)
    for n, g in (("C5", 0.6), ("E5", 0.5), ("G5", 0.5), ("C6", 0.7)):
        mix_into(out, tone(note(n), 1.2, attack=0.01, decay=2.6, harmonics=BELL), 0.36, g)
    return normalise(out, 0.75)


def music_loop_b():
    """Nine point six seconds at 100 beats per minute in A minor (Am, F, C, G): a plucked
    arpeggio in sixteenths over a walking bass, a counterpart to the first loop. Every note
    ends inside the loop, so it repeats without a seam."""
    beat = 0.6
    out = silence(9.6)
    chords = [("A2", ["A3", "C4", "E4", "A4"]), ("F2", ["F3", "A3", "C4", "F4"]),
              ("C3", ["C4", "E4", "G4", "C5"]), ("G2", ["G3", "B3", "D4", "G4"])]
    pattern = [0, 1, 2, 3, 2, 1, 2, 3]
    for bar, (bass, arp) in enumerate(chords):
        bar_start = bar * 4 * beat
        for b in range(4):
            mix_into(out, tone(note(bass), 0.5, attack=0.01, decay=4, harmonics=SOFT), bar_start + b * beat,
                     0.45 if b % 2 == 0 else 0.3)
        for k in range(16):
            n = arp[pattern[k % len(pattern)]]
            mix_into(out, tone(note(n), 0.22, attack=0.004, decay=10, harmonics=BELL),
                     bar_start + k * beat / 4, 0.16)
        # A sustained pad a fifth up, very quiet, for warmth.
        mix_into(out, tone(note(arp[2]), 2.3, attack=0.3, decay=1.0, harmonics=SOFT), bar_start, 0.08)
    return normalise(out, 0.7)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "Sounds")
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(20240611)
    sounds = [
        ("coin.wav", coin()),
        ("pop.wav", pop(rng)),
        ("upgrade.wav", upgrade()),
        ("door.wav", door(rng)),
        ("click.wav", click(rng)),
        ("music_loop.wav", music_loop()),
        ("pop_high.wav", pickup_high(rng)),
        ("unload.wav", unload(rng)),
        ("money.wav", money()),
        ("offer.wav", offer()),
        ("boost.wav", boost(rng)),
        ("level_complete.wav", level_complete()),
        ("music_loop_b.wav", music_loop_b()),
    ]
    total = 0
    for name, samples in sounds:
        path = os.path.join(out_dir, name)
        write_wav(path, samples)
        size = os.path.getsize(path)
        total += size
        print(f"{path}: {len(samples) / RATE:.3f} s, {size} bytes")
    print(f"total {total} bytes")


if __name__ == "__main__":
    main()
