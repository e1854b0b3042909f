#!/usr/bin/env python3
"""Generates CaseTables.cpp: the per-unit case mapping of VM strings.

The mapping is the runtime's own fixed repertoire, not the current Unicode
database: scripts observe it (toUpperCase, toLowerCase, case-insensitive
matching), so it must never change with the Unicode version of the machine
that builds the tables. It follows the simple (one unit to one unit) case
mappings of early Unicode 3 for the Latin, Greek, Cyrillic, Armenian,
Georgian, Latin Extended Additional, Greek Extended, letterlike, number-form,
enclosed and fullwidth blocks, with the deliberate differences the rules
below spell out (U+00B5 has no uppercase here, U+03C2 uppercases to U+03A3,
Georgian capitals lowercase by +0x30 and have no way back).

Output: for each direction a two-level table of 16-bit deltas. The high byte
of a unit picks one of a few distinct 256-entry blocks (most are the shared
all-zero block); the low byte picks the delta within it. mapping = unit +
delta, modulo 2^16.

Usage: gen_case_tables.py > CaseTables.cpp
       gen_case_tables.py --compare   (report differences from the Unicode
                                       database of this Python, for review)
"""
import sys
import unicodedata

UPPER_EXCEPTIONS = """
    00B5>039C 00FF>0178 0131>0049 0133>0132 0135>0134 0137>0136 017A>0179 017C>017B 017E>017D 017F>0053 
    0183>0182 0185>0184 0188>0187 018C>018B 0192>0191 0195>01F6 0199>0198 01A1>01A0 01A3>01A2 01A5>01A4 
    01A8>01A7 01AD>01AC 01B0>01AF 01B4>01B3 01B6>01B5 01B9>01B8 01BD>01BC 01BF>01F7 01C5>01C4 01C6>01C4 
    01C8>01C7 01C9>01C7 01CB>01CA 01CC>01CA 01CE>01CD 01D0>01CF 01D2>01D1 01D4>01D3 01D6>01D5 01D8>01D7 
    01DA>01D9 01DC>01DB 01DD>018E 01DF>01DE 01E1>01E0 01E3>01E2 01E5>01E4 01E7>01E6 01E9>01E8 01EB>01EA 
    01ED>01EC 01EF>01EE 01F2>01F1 01F3>01F1 01F5>01F4 01F9>01F8 01FB>01FA 01FD>01FC 01FF>01FE 0253>0181 
    0254>0186 0256>0189 0257>018A 0259>018F 025B>0190 0260>0193 0263>0194 0268>0197 0269>0196 026F>019C 
    0272>019D 0275>019F 0280>01A6 0283>01A9 0288>01AE 028A>01B1 028B>01B2 0292>01B7 0345>0399 03AC>0386 
    03AD>0388 03AE>0389 03AF>038A 03CC>038C 03CD>038E 03CE>038F 03D0>0392 03D1>0398 03D5>03A6 03D6>03A0 
    03F0>039A 03F1>03A1 03F2>03A3 03F5>0395 04C2>04C1 04C4>04C3 04C8>04C7 04CC>04CB 1E9B>1E60 1F40>1F48 
    1F41>1F49 1F42>1F4A 1F43>1F4B 1F44>1F4C 1F45>1F4D 1F51>1F59 1F53>1F5B 1F55>1F5D 1F57>1F5F 1F60>1F68 
    1F61>1F69 1F62>1F6A 1F63>1F6B 1F64>1F6C 1F65>1F6D 1F66>1F6E 1F67>1F6F 1F70>1FBA 1F71>1FBB 1F72>1FC8 
    1F73>1FC9 1F74>1FCA 1F75>1FCB 1F76>1FDA 1F77>1FDB 1F78>1FF8 1F79>1FF9 1F7A>1FEA 1F7B>1FEB 1F7C>1FFA 
    1F7D>1FFB 1F80>1F88 1F81>1F89 1F82>1F8A 1F83>1F8B 1F84>1F8C 1F85>1F8D 1F86>1F8E 1F87>1F8F 1F90>1F98 
    1F91>1F99 1F92>1F9A 1F93>1F9B 1F94>1F9C 1F95>1F9D 1F96>1F9E 1F97>1F9F 1FA0>1FA8 1FA1>1FA9 1FA2>1FAA 
    1FA3>1FAB 1FA4>1FAC 1FA5>1FAD 1FA6>1FAE 1FA7>1FAF 1FB0>1FB8 1FB1>1FB9 1FB3>1FBC 1FBE>0399 1FC3>1FCC 
    1FD0>1FD8 1FD1>1FD9 1FE0>1FE8 1FE1>1FE9 1FE5>1FEC 1FF3>1FFC
"""

LOWER_EXCEPTIONS = """
    0130>0069 0132>0133 0134>0135 0136>0137 0178>00FF 0179>017A 017B>017C 017D>017E 0181>0253 0182>0183 
    0184>0185 0186>0254 0187>0188 0189>0256 018A>0257 018B>018C 018E>01DD 018F>0259 0190>025B 0191>0192 
    0193>0260 0194>0263 0196>0269 0197>0268 0198>0199 019C>026F 019D>0272 019F>0275 01A0>01A1 01A2>01A3 
    01A4>01A5 01A6>0280 01A7>01A8 01A9>0283 01AC>01AD 01AE>0288 01AF>01B0 01B1>028A 01B2>028B 01B3>01B4 
    01B5>01B6 01B7>0292 01B8>01B9 01BC>01BD 01C4>01C6 01C5>01C6 01C7>01C9 01C8>01C9 01CA>01CC 01CB>01CC 
    01CD>01CE 01CF>01D0 01D1>01D2 01D3>01D4 01D5>01D6 01D7>01D8 01D9>01DA 01DB>01DC 01DE>01DF 01E0>01E1 
    01E2>01E3 01E4>01E5 01E6>01E7 01E8>01E9 01EA>01EB 01EC>01ED 01EE>01EF 01F1>01F3 01F2>01F3 01F4>01F5 
    01F6>0195 01F7>01BF 01F8>01F9 01FA>01FB 01FC>01FD 01FE>01FF 0386>03AC 0388>03AD 0389>03AE 038A>03AF 
    038C>03CC 038E>03CD 038F>03CE 03F4>03B8 04C1>04C2 04C3>04C4 04C7>04C8 04CB>04CC 1F48>1F40 1F49>1F41 
    1F4A>1F42 1F4B>1F43 1F4C>1F44 1F4D>1F45 1F59>1F51 1F5B>1F53 1F5D>1F55 1F5F>1F57 1F68>1F60 1F69>1F61 
    1F6A>1F62 1F6B>1F63 1F6C>1F64 1F6D>1F65 1F6E>1F66 1F6F>1F67 1F88>1F80 1F89>1F81 1F8A>1F82 1F8B>1F83 
    1F8C>1F84 1F8D>1F85 1F8E>1F86 1F8F>1F87 1F98>1F90 1F99>1F91 1F9A>1F92 1F9B>1F93 1F9C>1F94 1F9D>1F95 
    1F9E>1F96 1F9F>1F97 1FA8>1FA0 1FA9>1FA1 1FAA>1FA2 1FAB>1FA3 1FAC>1FA4 1FAD>1FA5 1FAE>1FA6 1FAF>1FA7 
    1FB8>1FB0 1FB9>1FB1 1FBA>1F70 1FBB>1F71 1FBC>1FB3 1FC8>1F72 1FC9>1F73 1FCA>1F74 1FCB>1F75 1FCC>1FC3 
    1FD8>1FD0 1FD9>1FD1 1FDA>1F76 1FDB>1F77 1FE8>1FE0 1FE9>1FE1 1FEA>1F7A 1FEB>1F7B 1FEC>1FE5 1FF8>1F78 
    1FF9>1F79 1FFA>1F7C 1FFB>1F7D 1FFC>1FF3 2126>03C9 212A>006B 212B>00E5
"""


def parse_pairs(text):
    pairs = [tuple(int(x, 16) for x in p.split(">")) for p in text.split()]
    codes = [a for a, _ in pairs]
    assert codes == sorted(set(codes)), "exception tables are sorted and unique"
    return dict(pairs)


UPPER_TABLE = parse_pairs(UPPER_EXCEPTIONS)
LOWER_TABLE = parse_pairs(LOWER_EXCEPTIONS)
assert len(UPPER_TABLE) == 166 and len(LOWER_TABLE) == 157


def in_ranges(c, ranges):
    return any(lo <= c <= hi for lo, hi in ranges)


def alternate(c, lo, hi, exclude=()):
    """c is in lo..hi, has lo's parity and is not excluded."""
    return lo <= c <= hi and (c - lo) % 2 == 0 and c not in exclude


def upper(c):
    # Latin-1.
    if c <= 0xFE:
        if ord("a") <= c <= ord("z") or (0xE0 <= c <= 0xFE and c != 0xF7):
            return c - 0x20
        return c
    # Blocks that shift by a constant.
    if 0x450 <= c <= 0x45F:
        return c - 0x50
    if c == 0x3C2:
        return 0x3A3  # final sigma
    if in_ranges(c, [(0x3B1, 0x3CB), (0x430, 0x44F), (0xFF41, 0xFF5A)]):
        return c - 0x20
    if 0x561 <= c <= 0x586:
        return c - 0x30
    if 0x24D0 <= c <= 0x24E9:
        return c - 0x1A
    if 0x2170 <= c <= 0x217F:
        return c - 0x10
    if in_ranges(c, [(0x1F10, 0x1F15), (0x1F00, 0x1F07), (0x1F20, 0x1F27), (0x1F30, 0x1F37)]):
        return c + 8
    # Blocks that alternate capital, small.
    if (alternate(c, 0x101, 0x12F) or alternate(c, 0x13A, 0x148) or alternate(c, 0x14B, 0x177)
            or alternate(c, 0x201, 0x233, (0x221,)) or alternate(c, 0x3D9, 0x3EF)
            or alternate(c, 0x461, 0x4BF, (0x483, 0x485, 0x487, 0x489))
            or alternate(c, 0x4D1, 0x4F9) or alternate(c, 0x1E01, 0x1E95)
            or alternate(c, 0x1EA1, 0x1EF9)):
        return c - 1
    return UPPER_TABLE.get(c, c)


def lower(c):
    if c <= 0xFE:
        if ord("A") <= c <= ord("Z") or (0xC0 <= c <= 0xDE and c != 0xD7):
            return c + 0x20
        return c
    if 0x10A0 <= c <= 0x10C5:
        return c + 0x30
    if 0x400 <= c <= 0x40F:
        return c + 0x50
    if c == 0x3A2:
        return c  # unassigned
    if in_ranges(c, [(0x391, 0x3AB), (0x410, 0x42F), (0xFF21, 0xFF3A)]):
        return c + 0x20
    if 0x531 <= c <= 0x556:
        return c + 0x30
    if 0x24B6 <= c <= 0x24CF:
        return c + 0x1A
    if 0x2160 <= c <= 0x216F:
        return c + 0x10
    if in_ranges(c, [(0x1F18, 0x1F1D), (0x1F08, 0x1F0F), (0x1F28, 0x1F2F), (0x1F38, 0x1F3F)]):
        return c - 8
    if (alternate(c, 0x100, 0x12E) or alternate(c, 0x139, 0x147) or alternate(c, 0x14A, 0x176)
            or alternate(c, 0x200, 0x232, (0x220,)) or alternate(c, 0x3D8, 0x3EE)
            or alternate(c, 0x460, 0x4BE, (0x482, 0x484, 0x486, 0x488))
            or alternate(c, 0x4D0, 0x4F8) or alternate(c, 0x1E00, 0x1E94)
            or alternate(c, 0x1EA0, 0x1EF8)):
        return c + 1
    return LOWER_TABLE.get(c, c)


def to_int16(delta):
    delta &= 0xFFFF
    return delta - 0x10000 if delta >= 0x8000 else delta


def two_level(mapping):
    """(block index per high byte, distinct blocks); block 0 is all zero."""
    blocks = [tuple([0] * 256)]
    index = []
    for high in range(256):
        block = tuple(to_int16(mapping(high << 8 | low) - (high << 8 | low)) for low in range(256))
        if block not in blocks:
            blocks.append(block)
        index.append(blocks.index(block))
    return index, blocks


def emit_direction(out, name, mapping):
    index, blocks = two_level(mapping)
    out.append(f"const uint8_t k{name}BlockIndex[256] = {{")
    for row in range(0, 256, 32):
        out.append("    " + ", ".join(str(i) for i in index[row:row + 32]) + ",")
    out.append("};")
    out.append("")
    out.append(f"const int16_t k{name}Deltas[{len(blocks)}][256] = {{")
    for block in blocks:
        out.append("    {")
        for row in range(0, 256, 16):
            out.append("        " + ", ".join(str(d) for d in block[row:row + 16]) + ",")
        out.append("    },")
    out.append("};")
    out.append("")


def generate():
    out = [
        "// runtime/vm/core/CaseTables.cpp",
        "//",
        "// GENERATED by gen_case_tables.py beside this file. DO NOT EDIT.",
        "//",
        "// The VM's fixed case mapping (early Unicode 3 simple case mappings",
        "// with the runtime's own differences; see the generator), as two-level",
        "// delta tables: mapping = unit + kDeltas[kBlockIndex[unit >> 8]][unit & 0xFF].",
        '#include "runtime/vm/core/CaseTables.h"',
        "",
        "namespace tvmplus::casetables {",
        "",
    ]
    emit_direction(out, "Upper", upper)
    emit_direction(out, "Lower", lower)
    out.append("} // namespace tvmplus::casetables")
    return "\n".join(out) + "\n"


def compare():
    differ = 0
    for c in range(0x10000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        for ours, theirs, label in ((upper, str.upper, "upper"), (lower, str.lower, "lower")):
            t = theirs(chr(c))
            t = ord(t) if len(t) == 1 else c
            if ours(c) != t:
                differ += 1
    print(f"{differ} unit mappings differ from Unicode {unicodedata.unidata_version}")


if __name__ == "__main__":
    if "--compare" in sys.argv:
        compare()
    else:
        sys.stdout.write(generate())
