#!/usr/bin/env python3
"""Writes the IR data (".zel": a 96 kHz cabinet image) of the cabinet that Orrinet's
factory-reset data put into every unit. It ships with the program, so that a factory reset
needs neither an account nor the network.

Usage: make_factory_cabinet.py <output .zel file>

The image: a 216-byte header (the cabinet's name at byte 2, eight 12-byte microphone aliases
at byte 83, the body sums at bytes 213 and 214, the header's own sum at byte 215), then eight
microphones of two positions by four groups by three segments; a segment is 1992 samples of
24 bits, most significant byte last, followed by its two 16-bit sums, high byte first.
The same bytes on every run."""
import math
import sys

NAME = "Factory 4x12"
MICROPHONES = ["SM57", "MD421", "R121", "U87"]

HEADER = 216
NAME_OFFSET, NAME_LENGTH = 2, 62
ALIAS_OFFSET, ALIAS_LENGTH, ALIAS_SLOTS = 83, 12, 8
SECOND_UNUSED = 179
SAMPLES = 1992
SEGMENT = SAMPLES * 3 + 4
POSITIONS, GROUPS, SEGMENTS = 2, 4, 3
MICROPHONE = POSITIONS * GROUPS * SEGMENTS * SEGMENT
SIZE = HEADER + ALIAS_SLOTS * MICROPHONE
FULL_SCALE = 2147483632.0
RATE = 96000.0


def write_sample(image, at, amplitude):
    value = int(math.trunc(max(-1.0, min(1.0, amplitude)) * FULL_SCALE)) & 0xFFFFFFFF
    image[at] = (value >> 8) & 0xFF
    image[at + 1] = (value >> 16) & 0xFF
    image[at + 2] = (value >> 24) & 0xFF


def noise(seed):
    """A small linear congruential generator: values in [-1, 1)."""
    state = seed & 0xFFFFFFFF
    while True:
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        yield state / 2147483648.0 - 1.0


def write_response(image, start, slot):
    """A closed 4x12: a low resonance and a presence peak that depend on the microphone,
    dying away over the four groups; the back position hears less of the top."""
    air = noise(0x4F12 + slot)
    low, presence = 90.0 + 10.0 * slot, 1900.0 + 400.0 * slot
    for p in range(POSITIONS):
        for g in range(GROUPS):
            segment = start + (p * GROUPS + g) * SEGMENTS * SEGMENT
            for i in range(SAMPLES):
                t = (g * SAMPLES + i) / RATE
                top = (0.5 if p == 0 else 0.3) * math.exp(-t / 0.0015) * math.sin(2.0 * math.pi * presence * t)
                body = 0.35 * math.exp(-t / 0.012) * math.sin(2.0 * math.pi * low * t)
                hiss = 0.02 * math.exp(-t / 0.02) * next(air)
                write_sample(image, segment + 3 * i, (0.6 if g == 0 and i == 0 else 0.0) + top + body + hiss)


def seal_segment(image, at):
    s1 = s2 = 0
    for i in range(SAMPLES * 3):
        s1 = (s1 + image[at + i]) & 0xFFFF
        s2 = (s2 + s1) & 0xFFFF
    sums = at + SAMPLES * 3
    image[sums:sums + 4] = bytes([s1 >> 8, s1 & 0xFF, s2 >> 8, s2 & 0xFF])


def seal_image(image):
    t1 = t2 = 0
    for byte in image[HEADER:]:
        t1 = (t1 + byte) & 0xFF
        t2 = (t2 + t1) & 0xFF
    image[HEADER - 3] = t1
    image[HEADER - 2] = t2
    image[HEADER - 1] = sum(image[:HEADER - 1]) & 0xFF


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_factory_cabinet.py <output .zel file>")
    image = bytearray(SIZE)
    image[NAME_OFFSET:NAME_OFFSET + len(NAME)] = NAME.encode("latin-1")
    image[ALIAS_OFFSET] = image[SECOND_UNUSED] = ord("0")
    for slot, alias in enumerate(MICROPHONES[:ALIAS_SLOTS]):
        at = ALIAS_OFFSET + slot * ALIAS_LENGTH
        image[at:at + ALIAS_LENGTH] = bytes(ALIAS_LENGTH)
        image[at:at + len(alias)] = alias.encode("latin-1")
        write_response(image, HEADER + slot * MICROPHONE, slot)
    for s in range(ALIAS_SLOTS * POSITIONS * GROUPS * SEGMENTS):
        seal_segment(image, HEADER + s * SEGMENT)
    seal_image(image)
    with open(sys.argv[1], "wb") as out:
        out.write(image)


if __name__ == "__main__":
    main()
