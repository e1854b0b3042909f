#!/usr/bin/env python3
# Writes the seeds of the GlyphShapes fuzz target: small embedded fonts of
# our own (a triangle, a square with a square hole, a curved glyph) in the
# layouts of the first three definition forms: narrow and wide offsets,
# 8- and 16-bit codes. Header: kind selector, flags, glyph count, then the
# four pick bytes; the font data follows.
import os
import struct


class Bits:
    def __init__(self):
        self.bits = []

    def u(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def s(self, value, n):
        self.u(value & ((1 << n) - 1), n)

    def bytes(self):
        padded = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, padded[i:i + 8])), 2) for i in range(0, len(padded), 8))


def shape(records):
    b = Bits()
    b.u(1, 4)  # one fill bit
    b.u(0, 4)  # no line bits
    for record in records:
        if record[0] == "move":
            _, x, y = record
            b.u(0, 1)
            b.u(0b00101, 5)  # fill 1 and a move
            b.u(18, 5)
            b.s(x, 18)
            b.s(y, 18)
            b.u(1, 1)
        elif record[0] == "line":
            _, dx, dy = record
            b.u(1, 1)
            b.u(1, 1)
            b.u(16, 4)  # 18-bit deltas
            b.u(1, 1)  # general line
            b.s(dx, 18)
            b.s(dy, 18)
        else:
            _, cx, cy, ax, ay = record
            b.u(1, 1)
            b.u(0, 1)
            b.u(16, 4)
            for v in (cx, cy, ax, ay):
                b.s(v, 18)
    b.u(0, 6)  # the end record
    return b.bytes()


GLYPHS = {
    ord("A"): [("move", 2000, 0), ("line", 8000, -16000), ("line", 8000, 16000), ("line", -16000, 0)],
    ord("O"): [("move", 0, 0), ("line", 16000, 0), ("line", 0, -16000), ("line", -16000, 0), ("line", 0, 16000),
               ("move", 4000, -4000), ("line", 0, -8000), ("line", 8000, 0), ("line", 0, 8000), ("line", -8000, 0)],
    ord("S"): [("move", 0, 0), ("curve", 8000, -2000, 8000, -8000), ("curve", -4000, -6000, -12000, 0),
               ("line", 0, 16000)],
}


def font(wide_offsets, wide_codes):
    codes = sorted(GLYPHS)
    shapes = [shape(GLYPHS[c]) for c in codes]
    entry = 4 if wide_offsets else 2
    offset = entry * (len(codes) + 1)
    table = b""
    for s in shapes:
        table += struct.pack("<I" if wide_offsets else "<H", offset)
        offset += len(s)
    table += struct.pack("<I" if wide_offsets else "<H", offset)
    table += b"".join(shapes)
    table += b"".join(struct.pack("<H" if wide_codes else "<B", c) for c in codes)
    flags = (0x08 if wide_offsets else 0) | (0x04 if wide_codes else 0)
    return flags, len(codes), table


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "GlyphShapes", "seeds")
    os.makedirs(folder, exist_ok=True)
    picks = [bytes([12, 0x01, 3, ord("A")]), bytes([40, 0x0C | 0x01, 0, ord("O")]),
             bytes([90, 0x80 | 13, 250, ord("S")]), bytes([7, 0x04, 9, ord("Z")])]
    n = 0
    for kind in (0, 1, 2):
        for wide_offsets, wide_codes in ((False, False), (True, True), (False, True)):
            flags, count, table = font(wide_offsets, wide_codes)
            pick = picks[n % len(picks)]
            data = bytes([kind, flags]) + struct.pack("<H", count) + pick + table
            with open(os.path.join(folder, "font-%d" % n), "wb") as f:
                f.write(data)
            n += 1


if __name__ == "__main__":
    main()
