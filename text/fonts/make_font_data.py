#!/usr/bin/env python3
"""Writes gen/fonts/FontEngineData.h: the font engine's constant data.

- kBuiltInFontData: the built-in fallback font, a 724-byte OpenType font
  with CFF outlines and one glyph (.notdef: a box with four triangles in it)
  that no character maps to. It is assembled here, table by table, from its
  description, with our own notice string and vendor ID; the notice's length
  is what makes the file exactly 724 bytes, and the script checks that.
- kNameMacRomanUpperHalf: the characters of the bytes 0x80-0xFF of name-table
  strings in the Macintosh Roman encoding. Taken from Python's own mac_roman
  codec, with the two departures font names need: 0xBD is the ohm sign and
  0xF0 a private-use code instead of the vendor logo.

Usage: make_font_data.py --out <header>
"""

import argparse
import os
import struct

NOTICE = b"Fallback .notdef box of the ice-cream parlour runtime; free use."
VENDOR = b"ICPR"
BUILT_IN_LENGTH = 724


def dict_int(v):
    """A DICT or Type 2 charstring integer in its shortest form."""
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        v -= 108
        return bytes([247 + (v >> 8), v & 0xFF])
    if -1131 <= v <= -108:
        v = -v - 108
        return bytes([251 + (v >> 8), v & 0xFF])
    return b"\x1c" + struct.pack(">h", v)


def dict_int_wide(v):
    """A DICT integer always two bytes long (108..1131), so that offsets can
    be filled in after the layout is known."""
    assert 108 <= v <= 1131, v
    return dict_int(v)


def index(items):
    """A CFF INDEX with one-byte offsets."""
    if not items:
        return b"\x00\x00"
    offsets = [1]
    for item in items:
        offsets.append(offsets[-1] + len(item))
    assert offsets[-1] <= 255
    return struct.pack(">HB", len(items), 1) + bytes(offsets) + b"".join(items)


def charstring():
    ops = []

    def emit(*numbers, op):
        ops.append(b"".join(dict_int(n) for n in numbers) + bytes([op]))

    rmoveto, rlineto, vlineto, endchar = 21, 5, 7, 14
    # The box (500,0) (500,700) (0,700) (0,0); the width is defaultWidthX.
    emit(500, 0, op=rmoveto)
    emit(700, -500, -700, op=vlineto)
    # Four triangles, each from the last point of the one before.
    triangles = [
        [(420, 650), (250, 395), (80, 650)],
        [(450, 95), (280, 350), (450, 605)],
        [(80, 50), (250, 305), (420, 50)],
        [(50, 605), (220, 350), (50, 95)],
    ]
    x, y = 0, 0
    for points in triangles:
        (x0, y0) = points[0]
        emit(x0 - x, y0 - y, op=rmoveto)
        deltas = []
        px, py = x0, y0
        for (qx, qy) in points[1:]:
            deltas += [qx - px, qy - py]
            px, py = qx, qy
        emit(*deltas, op=rlineto)
        x, y = px, py
    ops.append(bytes([endchar]))
    return b"".join(ops)


def cff_table():
    # String INDEX: custom strings start at SID 391.
    strings = [b"1.000", NOTICE, b"NotDef", b"Normal"]
    sid = {s: 391 + i for i, s in enumerate(strings)}
    private = dict_int(0) + dict_int(0) + bytes([6]) + dict_int(500) + bytes([20])
    charstrings = index([charstring()])

    def top_dict(charstrings_offset, private_offset):
        return (dict_int(sid[b"1.000"]) + bytes([0]) + dict_int(sid[NOTICE]) + bytes([1])
                + dict_int(sid[b"NotDef"]) + bytes([2]) + dict_int(sid[b"NotDef"]) + bytes([3])
                + dict_int(sid[b"Normal"]) + bytes([4])
                + dict_int(0) + dict_int(0) + dict_int(500) + dict_int(700) + bytes([5])
                + dict_int_wide(charstrings_offset) + bytes([17])
                + dict_int(len(private)) + dict_int_wide(private_offset) + bytes([18]))

    header = bytes([1, 0, 4, 1])
    names = index([b"NotDef"])
    start = len(header) + len(names) + len(index([top_dict(108, 108)])) + len(index(strings)) + len(index([]))
    charstrings_offset = start
    private_offset = start + len(charstrings)
    data = (header + names + index([top_dict(charstrings_offset, private_offset)]) + index(strings)
            + index([]) + charstrings + private)
    assert len(data) == private_offset + len(private)
    return data


def built_in_font():
    s16 = lambda *v: struct.pack(">" + "h" * len(v), *v)
    u16 = lambda *v: struct.pack(">" + "H" * len(v), *v)
    u32 = lambda *v: struct.pack(">" + "I" * len(v), *v)
    tables = {}
    tables[b"head"] = (u32(0x00010000, 0x00010000, 0, 0x5F0F3CF5) + u16(3, 1000) + bytes(16)
                       + s16(0, 0, 500, 700) + u16(0, 3) + s16(2, 0, 0))
    tables[b"hhea"] = (u32(0x00010000) + s16(678, -322, 200) + u16(500) + s16(0, 0, 500, 1, 0, 0, 0, 0, 0, 0, 0)
                       + u16(1))
    tables[b"hmtx"] = u16(500) + s16(0)
    tables[b"vhea"] = (u32(0x00011000) + s16(500, -500, 1000) + u16(700) + s16(0, 0, 700, 0, 1, 0, 0, 0, 0, 0, 0)
                       + u16(1))
    tables[b"vmtx"] = u16(700) + s16(0)
    tables[b"VORG"] = u16(1, 0) + s16(700) + u16(0)
    tables[b"maxp"] = u32(0x00005000) + u16(1)
    tables[b"post"] = u32(0x00030000, 0) + s16(-75, 50) + u32(0, 0, 0, 0, 0)
    panose = bytes([0, 0, 5, 0, 0, 0, 0, 0, 0, 0])
    tables[b"OS/2"] = (u16(3) + s16(500) + u16(400, 5, 8) + s16(650, 600, 0, 75, 650, 600, 0, 350, 50, 237, 0)
                       + panose + u32(0, 0, 0, 0) + VENDOR + u16(0x40, 0xFFFF, 0xFFFF) + s16(678, -322, 200)
                       + u16(1000, 0) + u32(1, 0) + s16(395, 615) + u16(0, 32, 0))
    assert len(tables[b"OS/2"]) == 96
    # One (3,1) record; its format 4 subtable holds only the final segment,
    # whose delta maps 0xFFFF to glyph 0.
    subtable = u16(4, 24, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF) + s16(1) + u16(0)
    tables[b"cmap"] = u16(0, 1) + u16(3, 1) + u32(12) + subtable
    tables[b"CFF "] = cff_table()

    tags = sorted(tables)
    assert tags == [b"CFF ", b"OS/2", b"VORG", b"cmap", b"head", b"hhea", b"hmtx", b"maxp", b"post", b"vhea",
                    b"vmtx"]

    def checksum(data):
        data += bytes(-len(data) % 4)
        return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF

    directory_length = 12 + 16 * len(tags)
    records, body = b"", b""
    for tag in tags:
        data = tables[tag]
        records += tag + u32(checksum(data), directory_length + len(body), len(data))
        body += data + bytes(-len(data) % 4)
    font = u32(0x4F54544F) + u16(len(tags), 128, 3, 48) + records + body
    assert len(font) == BUILT_IN_LENGTH, "the notice must be %d bytes longer" % (BUILT_IN_LENGTH - len(font))
    adjustment = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    head = directory_length + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[: tags.index(b"head")])
    return font[: head + 8] + u32(adjustment) + font[head + 12:]


def mac_roman_upper_half():
    table = [ord(bytes([b]).decode("mac_roman")) for b in range(0x80, 0x100)]
    table[0xBD - 0x80] = 0x2126
    table[0xF0 - 0x80] = 0xE0F0
    return table


def write_header(path):
    font = built_in_font()
    lines = ["// Written by text/fonts/make_font_data.py; do not edit.", "#pragma once", "",
             "#include <cstdint>", "", "namespace fontengine {", "",
             "inline constexpr uint8_t kBuiltInFontData[%d] = {" % len(font)]
    for i in range(0, len(font), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in font[i:i + 16]) + ",")
    lines += ["};", "", "inline constexpr char16_t kNameMacRomanUpperHalf[128] = {"]
    table = mac_roman_upper_half()
    for i in range(0, 128, 8):
        lines.append("    " + ", ".join("0x%04X" % c for c in table[i:i + 8]) + ",")
    lines += ["};", "", "} // namespace fontengine", ""]
    text = "\n".join(lines)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Rewrite only a changed header, so that its users rebuild only then.
    if os.path.exists(path) and open(path).read() == text:
        return
    with open(path, "w") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--binary", help="also write the built-in font's bytes to this file")
    args = parser.parse_args()
    write_header(args.out)
    if args.binary:
        with open(args.binary, "wb") as f:
            f.write(built_in_font())


if __name__ == "__main__":
    main()
