#!/usr/bin/env python3
"""Synthesises the reminder chime: three rising bell-like notes (C6, E6, G6).

Standard library only; the output is the same byte for byte on every run.
Usage: make_chime.py <output .wav>
"""
import math
import struct
import sys
import wave

RATE = 44100
DURATION = 1.0  # seconds
PEAK = 0.70  # about -3 dBFS, well clear of clipping

# (start in seconds, fundamental in Hz, loudness)
NOTES = [
    (0.00, 1046.50, 0.80),  # C6
    (0.13, 1318.51, 0.75),  # E6
    (0.26, 1567.98, 0.90),  # G6
]
# (multiple of the fundamental, loudness, decay time constant as a share of the note's)
# A slightly stretched upper partial gives the bell colour; it fades faster than the body.
PARTIALS = [(1.0, 1.00, 1.0), (2.0, 0.28, 0.55), (3.01, 0.10, 0.35), (4.2, 0.04, 0.25)]
ATTACK = 0.006  # seconds, raised-cosine rise so the onset does not click
DECAY = 0.22  # seconds, time constant of the exponential decay
FADE_OUT = 0.06  # seconds at the very end, down to silence


def note_sample(t, freq, loud):
    if t < 0:
        return 0.0
    rise = 0.5 - 0.5 * math.cos(math.pi * t / ATTACK) if t < ATTACK else 1.0
    value = 0.0
    for mult, weight, decay_share in PARTIALS:
        value += weight * math.exp(-t / (DECAY * decay_share)) * math.sin(
            2 * math.pi * freq * mult * t)
    return loud * rise * value


def synthesise():
    count = int(RATE * DURATION)
    raw = []
    for i in range(count):
        t = i / RATE
        value = sum(note_sample(t - start, freq, loud) for start, freq, loud in NOTES)
        left = (count - 1 - i) / RATE
        if left < FADE_OUT:
            value *= 0.5 - 0.5 * math.cos(math.pi * left / FADE_OUT)
        raw.append(value)
    scale = PEAK / max(abs(v) for v in raw)
    return [round(v * scale * 32767) for v in raw]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_chime.py <output .wav>")
    samples = synthesise()
    with wave.open(sys.argv[1], "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))
    peak = max(abs(s) for s in samples)
    print("wrote %s: %.3f s, peak %d (%.1f dBFS)" % (
        sys.argv[1], len(samples) / RATE, peak, 20 * math.log10(peak / 32767)))


if __name__ == "__main__":
    main()
