#!/usr/bin/env python3
"""Writes text/fonts/UnicodeTables.cpp: the font engine's character data.

The engine answers every property as Unicode 7.0 defines it. Debian ships
only a later edition of the character database (unicode-data 15.0.0), so
this script reads that edition and takes it back to 7.0:

- every code point whose DerivedAge is above 7.0 is unassigned: it gets the
  value the property gives unassigned code points (the files' @missing
  defaults and the reserved ranges they list);
- values that 7.0 does not have are mapped to the ones 7.0 gave the same
  characters (LATER_VALUES below);
- case mappings whose result holds a newer character are dropped (Georgian
  Mtavruli, Cherokee small letters);
- the later changes to 7.0 characters listed in UNDONE are undone.

The output is committed; a test runs this script where unicode-data is
installed and compares its output byte for byte with the committed file.

Usage: make_unicode_tables.py [--ucd /usr/share/unicode] --out <file.cpp>
       make_unicode_tables.py [--ucd ...] --check <file.cpp>  (exit 1 when
       the file differs from what the script writes)
"""

import argparse
import os
import re
import sys

MAX = 0x110000
HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3

GENERAL_CATEGORY = {
    "Cc": 9, "Cf": 10, "Cn": 11, "Co": 12, "Cs": 13,
    "Ll": 17, "Lm": 18, "Lo": 19, "Lt": 20, "Lu": 21,
    "Mc": 25, "Me": 26, "Mn": 27,
    "Nd": 33, "Nl": 34, "No": 35,
    "Pc": 41, "Pd": 42, "Pe": 43, "Pf": 44, "Pi": 45, "Po": 46, "Ps": 47,
    "Sc": 49, "Sk": 50, "Sm": 51, "So": 52,
    "Zl": 57, "Zp": 58, "Zs": 59,
}
GC_CASE_PAIR_EVEN_UPPER = 1
GC_CASE_PAIR_ODD_UPPER = 2

GRAPHEME = {
    "Other": 0, "CR": 1, "LF": 2, "Control": 3, "Extend": 4, "L": 5, "V": 6,
    "T": 7, "LV": 8, "LVT": 9, "SpacingMark": 11, "Regional_Indicator": 12,
}
GRAPHEME_VIRAMA_FINAL = 13
GRAPHEME_VIRAMA = 14
GRAPHEME_CONSONANT = 15
# The engine's own classes for Indic clusters.
VIRAMA_FINAL = [0x1B44]
VIRAMAS = [0x094D, 0x09CD, 0x0A4D, 0x0ACD, 0x0B4D, 0x0BCD, 0x0C4D, 0x0CCD,
           0x0D4D, 0x0DCA, 0x1039, 0x17D2, 0x10A3F]
CONSONANTS = [
    (0x0915, 0x0939), (0x0958, 0x0961), (0x097B, 0x097F), (0x0995, 0x09B9),
    (0x09CE, 0x09CE), (0x09DC, 0x09E1), (0x09F0, 0x09F1), (0x0A15, 0x0A39),
    (0x0A59, 0x0A5E), (0x0A95, 0x0AB9), (0x0AE0, 0x0AE1), (0x0B15, 0x0B39),
    (0x0B5C, 0x0B5F), (0x0B71, 0x0B71), (0x0B95, 0x0BB9), (0x0C15, 0x0C39),
    (0x0C60, 0x0C61), (0x0C95, 0x0CB9), (0x0CDE, 0x0CE1), (0x0D15, 0x0D39),
    (0x0D60, 0x0D61), (0x0D9A, 0x0DC6), (0x1000, 0x1020), (0x1050, 0x1055),
    (0x1780, 0x17A2), (0x1B13, 0x1B33), (0x1B45, 0x1B4B), (0x10A10, 0x10A33),
]

SCRIPTS = """1 Arabic, 2 Armenian, 3 Balinese, 4 Bengali, 5 Bopomofo, 6 Braille,
7 Buginese, 8 Buhid, 9 Canadian_Aboriginal, 10 Cherokee, 12 Cypriot,
13 Cyrillic, 14 Devanagari, 15 Deseret, 16 Ethiopic, 17 Georgian,
18 Glagolitic, 19 Gothic, 20 Greek, 21 Gujarati, 22 Gurmukhi, 23 Hangul,
24 Han, 25 Hanunoo, 26 Hebrew, 27 Hiragana, 29 Old_Italic, 30 Katakana,
31 Kharoshthi, 32 Khmer, 33 Kannada, 34 Lao, 35 Latin, 36 Limbu, 37 Linear_B,
38 Malayalam, 39 Mongolian, 40 Myanmar, 41 Nko, 42 Ogham, 43 Oriya,
44 Osmanya, 45 Phags_Pa, 46 Phoenician, 47 Runic, 48 Shavian, 49 Sinhala,
50 Syloti_Nagri, 51 Syriac, 52 Tagbanwa, 53 Tai_Le, 54 New_Tai_Lue, 55 Tamil,
56 Telugu, 57 Tifinagh, 58 Tagalog, 59 Thaana, 60 Thai, 61 Tibetan,
62 Ugaritic, 63 Old_Persian, 64 Cuneiform, 65 Yi, 66 Coptic, 67 Carian,
68 Cham, 69 Kayah_Li, 70 Lepcha, 71 Lycian, 72 Lydian, 73 Ol_Chiki,
74 Rejang, 75 Saurashtra, 76 Sundanese, 77 Vai, 78 Imperial_Aramaic,
79 Avestan, 80 Bamum, 81 Batak, 82 Brahmi, 83 Egyptian_Hieroglyphs,
84 Javanese, 85 Kaithi, 86 Lisu, 87 Mandaic, 88 Meroitic_Cursive,
89 Meroitic_Hieroglyphs, 90 Meetei_Mayek, 91 Old_Turkic,
92 Inscriptional_Pahlavi, 93 Miao, 94 Inscriptional_Parthian, 95 Samaritan,
96 Old_South_Arabian, 97 Sharada, 98 Sora_Sompeng, 99 Takri, 100 Tai_Viet,
101 Tai_Tham, 102 Chakma, 103 Caucasian_Albanian, 104 Bassa_Vah,
105 Duployan, 106 Elbasan, 107 Grantha, 108 Pahawh_Hmong, 109 Khojki,
110 Linear_A, 111 Mahajani, 112 Manichaean, 113 Mende_Kikakui, 114 Modi,
115 Mro, 116 Old_North_Arabian, 117 Nabataean, 118 Palmyrene,
119 Pau_Cin_Hau, 120 Old_Permic, 121 Psalter_Pahlavi, 122 Siddham,
123 Khudawadi, 124 Tirhuta, 125 Warang_Citi"""
SCRIPT = {name: int(num) for num, name in
          (item.split() for item in SCRIPTS.replace("\n", " ").split(","))}
SCRIPT_COMMON = 254

LINE_BREAK = {name: i for i, name in enumerate(
    "OP CL QU GL NS EX SY IS PR PO NU AL ID IN HY BA BB B2 ZW CM WJ H2 H3 JL JV "
    "JT CB BK CR LF NL SP CP HL RI AI SA SG XX CJ".split())}
WORD_BREAK = {name: i for i, name in enumerate(
    "ExtendNumLet Format Katakana ALetter MidLetter MidNum Numeric Other CR LF "
    "Extend MidNumLet Newline Single_Quote Double_Quote Hebrew_Letter "
    "Regional_Indicator".split())}
BIDI = {name: i for i, name in enumerate(
    "AL AN B BN CS EN ES ET L LRE LRO NSM ON PDF R RLE RLO S WS FSI LRI PDI "
    "RLI".split())}
BIDI_LONG = {
    "Arabic_Letter": "AL", "Arabic_Number": "AN", "Paragraph_Separator": "B",
    "Boundary_Neutral": "BN", "Common_Separator": "CS", "European_Number": "EN",
    "European_Separator": "ES", "European_Terminator": "ET",
    "Left_To_Right": "L", "Nonspacing_Mark": "NSM", "Other_Neutral": "ON",
    "Right_To_Left": "R", "Segment_Separator": "S", "White_Space": "WS",
}
EAST_ASIAN_WIDTH = {"A": 0, "F": 1, "H": 2, "Na": 3, "N": 4, "W": 5}
JOINING = {"U": 0, "C": 1, "T": 2, "D": 3, "L": 4, "R": 5}

# Values of the later edition that 7.0 lacks, and what 7.0 gave the same
# characters.
LATER_VALUES = {
    "line": {"ZWJ": "CM", "EB": "ID", "EM": "ID"},
    "grapheme": {"ZWJ": "Extend"},  # Prepend: see graphemeBreak()
    "word": {"ZWJ": "Extend", "WSegSpace": "Other"},
}

# Later changes to 7.0 characters that are undone: (first, last, property,
# 7.0 value).
UNDONE = [
    # The Cherokee capitals became Lu when their small letters came (8.0).
    (0x13A0, 0x13F4, "gc", "Lo"),
]
# Emoji that 9.0 made wide; 7.0 had them neutral. Characters of the wide
# blocks (CJK, Hangul, enclosed ideographs) were wide before and stay so.
EMOJI_WIDE_LATER = [(0x2300, 0x2BFF), (0x1F000, 0x1F1FF), (0x1F300, 0x1FAFF)]


def hexes(text):
    return [int(h, 16) for h in text.split()]


def data_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            body = line.split("#", 1)[0].strip()
            if body:
                yield [field.strip() for field in body.split(";")]


def missing_lines(path):
    """The @missing defaults of a file, in file order (later ones win)."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"#\s*@missing:\s*([0-9A-F.]+)\s*;\s*(\S+)", line)
            if m:
                yield code_range(m.group(1)), m.group(2)


def code_range(text):
    if ".." in text:
        a, b = text.split("..")
        return int(a, 16), int(b, 16)
    return int(text, 16), int(text, 16)


def fill_ranges(values, path, convert=lambda v: v, field=1):
    for fields in data_lines(path):
        a, b = code_range(fields[0])
        v = convert(fields[field])
        for c in range(a, b + 1):
            values[c] = v


class Ucd:
    def __init__(self, root):
        self.root = root
        self.age = [None] * MAX
        for fields in data_lines(self.path("DerivedAge.txt")):
            a, b = code_range(fields[0])
            major, minor = fields[1].split(".")
            for c in range(a, b + 1):
                self.age[c] = (int(major), int(minor))
        self.records = {}
        first = None
        for fields in data_lines(self.path("UnicodeData.txt")):
            c = int(fields[0], 16)
            if fields[1].endswith("First>"):
                first = c
                continue
            if fields[1].endswith("Last>"):
                for d in range(first, c + 1):
                    self.records[d] = fields
                continue
            self.records[c] = fields

    def path(self, name):
        return os.path.join(self.root, name)

    def in_70(self, c):
        return self.age[c] is not None and self.age[c] <= (7, 0)

    def assigned_later(self, c):
        return self.age[c] is not None and self.age[c] > (7, 0)

    def record(self, c):
        return self.records.get(c) if self.in_70(c) else None


def general_categories(ucd):
    gc = [GENERAL_CATEGORY["Cn"]] * MAX
    for c in range(MAX):
        r = ucd.record(c)
        if r:
            gc[c] = GENERAL_CATEGORY[r[2]]
    for a, b, prop, value in UNDONE:
        if prop == "gc":
            for c in range(a, b + 1):
                gc[c] = GENERAL_CATEGORY[value]
    return gc


def stored_general_categories(gc):
    """Runs of case pairs become the two stored pair codes."""
    lu, ll = GENERAL_CATEGORY["Lu"], GENERAL_CATEGORY["Ll"]
    stored = list(gc)
    for c in range(0, MAX - 1, 2):
        if gc[c] == lu and gc[c + 1] == ll:
            stored[c] = stored[c + 1] = GC_CASE_PAIR_EVEN_UPPER
    for c in range(1, MAX - 1, 2):
        if gc[c] == lu and gc[c + 1] == ll and stored[c] == gc[c] and stored[c + 1] == gc[c + 1]:
            stored[c] = stored[c + 1] = GC_CASE_PAIR_ODD_UPPER
    # A lone stored pair code is no shorter than the plain values.
    return stored


def later_unassigned(ucd, values, default):
    """Code points assigned after 7.0 take what the later edition gives its
    unassigned code points: the value it lists for them, else default."""
    for c in range(MAX):
        if ucd.assigned_later(c):
            values[c] = default(c)


def grapheme_breaks(ucd, gc):
    values = [GRAPHEME["Other"]] * MAX
    raw = ["Other"] * MAX
    fill_ranges(raw, ucd.path("auxiliary/GraphemeBreakProperty.txt"))
    for c in range(MAX):
        name = raw[c]
        if name == "Prepend":
            # 7.0 had no Prepend characters: the format controls among them
            # were Control, the letters Other.
            name = "Control" if gc[c] == GENERAL_CATEGORY["Cf"] else "Other"
        name = LATER_VALUES["grapheme"].get(name, name)
        values[c] = GRAPHEME[name]
    ignorable = default_ignorables(ucd)

    def unassigned(c):
        return GRAPHEME["Control"] if ignorable[c] else GRAPHEME["Other"]
    later_unassigned(ucd, values, unassigned)
    for c in VIRAMA_FINAL:
        values[c] = GRAPHEME_VIRAMA_FINAL
    for c in VIRAMAS:
        values[c] = GRAPHEME_VIRAMA
    for a, b in CONSONANTS:
        for c in range(a, b + 1):
            values[c] = GRAPHEME_CONSONANT
    # Hangul syllables are stored as LV and split on lookup.
    for c in range(HANGUL_FIRST, HANGUL_LAST + 1):
        values[c] = GRAPHEME["LV"]
    return values


def default_ignorables(ucd):
    values = [0] * MAX
    for fields in data_lines(ucd.path("DerivedCoreProperties.txt")):
        if fields[1] == "Default_Ignorable_Code_Point":
            a, b = code_range(fields[0])
            for c in range(a, b + 1):
                values[c] = 1
    return values


def scripts(ucd):
    raw = [None] * MAX
    fill_ranges(raw, ucd.path("Scripts.txt"))
    values = [SCRIPT_COMMON] * MAX
    for c in range(MAX):
        name = raw[c] if ucd.in_70(c) else None
        if name and name not in ("Common", "Inherited"):
            values[c] = SCRIPT[name]
    # A script's block carries it through its unassigned code points, so
    # the ranges follow the blocks.
    for fields in data_lines(ucd.path("Blocks.txt")):
        a, b = code_range(fields[0])
        counts = {}
        for c in range(a, b + 1):
            if ucd.in_70(c) and values[c] != SCRIPT_COMMON:
                counts[values[c]] = counts.get(values[c], 0) + 1
        if not counts:
            continue
        block_script = max(sorted(counts), key=lambda s: counts[s])
        for c in range(a, b + 1):
            if not ucd.in_70(c):
                values[c] = block_script
    return values


LINE_BREAK_WIDE_DEFAULT = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF),
                           (0x20000, 0x2FFFD), (0x30000, 0x3FFFD)]


def line_breaks(ucd):
    raw = ["XX"] * MAX
    fill_ranges(raw, ucd.path("LineBreak.txt"))
    values = [LINE_BREAK[LATER_VALUES["line"].get(v, v)] for v in raw]

    def unassigned(c):
        for a, b in LINE_BREAK_WIDE_DEFAULT:
            if a <= c <= b:
                return LINE_BREAK["ID"]
        return LINE_BREAK["XX"]
    later_unassigned(ucd, values, unassigned)
    for c in range(HANGUL_FIRST, HANGUL_LAST + 1):
        values[c] = LINE_BREAK["H2"]
    return values


def word_breaks(ucd):
    raw = ["Other"] * MAX
    fill_ranges(raw, ucd.path("auxiliary/WordBreakProperty.txt"))
    values = [WORD_BREAK[LATER_VALUES["word"].get(v, v)] for v in raw]
    later_unassigned(ucd, values, lambda c: WORD_BREAK["Other"])
    return values


def missing_defaults(path, convert):
    """The value of every code point that the file does not list: its
    @missing lines applied in order, later ones over earlier ones."""
    values = [None] * MAX
    for (a, b), v in missing_lines(path):
        values[a:b + 1] = [convert(v)] * (b - a + 1)
    return values


def bidi_classes(ucd):
    derived = ucd.path("extracted/DerivedBidiClass.txt")
    default = missing_defaults(derived, lambda v: BIDI[BIDI_LONG.get(v, v)])
    values = list(default)
    fill_ranges(values, derived, lambda v: BIDI[v])
    later_unassigned(ucd, values, lambda c: default[c])
    return values


EAST_ASIAN_WIDTH_LONG = {"Ambiguous": "A", "Fullwidth": "F", "Halfwidth": "H", "Narrow": "Na",
                         "Neutral": "N", "Wide": "W"}


def east_asian_widths(ucd):
    derived = ucd.path("extracted/DerivedEastAsianWidth.txt")
    default = missing_defaults(derived, lambda v: EAST_ASIAN_WIDTH[EAST_ASIAN_WIDTH_LONG.get(v, v)])
    values = list(default)
    fill_ranges(values, ucd.path("EastAsianWidth.txt"), lambda v: EAST_ASIAN_WIDTH[v])
    emoji = [0] * MAX
    for fields in data_lines(ucd.path("emoji/emoji-data.txt")):
        if fields[1] == "Emoji_Presentation":
            a, b = code_range(fields[0])
            for c in range(a, b + 1):
                emoji[c] = 1
    for a, b in EMOJI_WIDE_LATER:
        for c in range(a, b + 1):
            if emoji[c] and ucd.in_70(c) and not 0x1F200 <= c <= 0x1F2FF:
                values[c] = EAST_ASIAN_WIDTH["N"]
    later_unassigned(ucd, values, lambda c: default[c])
    return values


def joining_types(ucd, gc):
    values = [JOINING["U"]] * MAX
    listed = [False] * MAX
    for fields in data_lines(ucd.path("ArabicShaping.txt")):
        c = int(fields[0], 16)
        values[c] = JOINING[fields[2]]
        listed[c] = True
    transparent = {GENERAL_CATEGORY[n] for n in ("Mn", "Me", "Cf")}
    for c in range(MAX):
        if not listed[c] and gc[c] in transparent:
            values[c] = JOINING["T"]
        if not ucd.in_70(c):
            values[c] = JOINING["U"]
    return values


def white_space(ucd):
    values = [0] * MAX
    for fields in data_lines(ucd.path("PropList.txt")):
        if fields[1] == "White_Space":
            a, b = code_range(fields[0])
            for c in range(a, b + 1):
                values[c] = 1
    return values


def ignorables(ucd):
    values = default_ignorables(ucd)
    for a, b in [(0x180B, 0x180D), (0xFE00, 0xFE0F), (0xE0100, 0xE01EF)]:
        for c in range(a, b + 1):
            values[c] = 3
    return values


def range_words(values):
    """Range words of a property: first code point in bits 0-20, the value
    above; the 0x110000 word ends the table."""
    words = []
    previous = None
    for c in range(MAX):
        if values[c] != previous:
            words.append(c | values[c] << 21)
            previous = values[c]
    words.append(MAX)
    return words


def bracket_pairs(ucd):
    decomposition = {}
    for c, r in ucd.records.items():
        if r[5] and not r[5].startswith("<"):
            d = hexes(r[5])
            if len(d) == 1:
                decomposition[c] = d[0]
    pairs = []
    for fields in data_lines(ucd.path("BidiBrackets.txt")):
        c, mate, kind = int(fields[0], 16), int(fields[1], 16), fields[2]
        if ucd.in_70(c) and ucd.in_70(mate):
            pairs.append((c, mate, kind))
    ids = {}
    k = 0
    for c, mate, kind in sorted(pairs):
        if kind != "o" or c in ids:
            continue
        # Canonically equivalent brackets share the id of the first.
        twin = decomposition.get(c)
        if twin is None:
            twin = next((d for d, e in decomposition.items() if e == c), None)
        if twin in ids:
            ids[c], ids[mate] = ids[twin], ids[twin] + 1
            continue
        k += 1
        ids[c], ids[mate] = 2 * k, 2 * k + 1
    return [c | ids[c] << 21 for c in sorted(ids)]


def mirrors(ucd):
    mirror = {}
    for fields in data_lines(ucd.path("BidiMirroring.txt")):
        c, m = int(fields[0], 16), int(fields[1], 16)
        if c < 0x10000 and m < 0x10000 and ucd.in_70(c) and ucd.in_70(m):
            mirror[c] = m
    adjacent = [c for c in sorted(mirror)
                if mirror[c] == c + 1 and mirror.get(c + 1) == c]
    paired = set(adjacent) | {c + 1 for c in adjacent}
    others = [c | mirror[c] << 16 for c in sorted(mirror) if c not in paired]
    return adjacent, others


class Normalizer:
    def __init__(self, ucd):
        self.ccc = {}
        self.mapping = {}
        for c, r in ucd.records.items():
            if not ucd.in_70(c):
                continue
            if int(r[3]):
                self.ccc[c] = int(r[3])
            if r[5] and not r[5].startswith("<"):
                self.mapping[c] = hexes(r[5])

    def decompose(self, codes):
        out = []
        for c in codes:
            if c in self.mapping:
                out.extend(self.decompose(self.mapping[c]))
            else:
                out.append(c)
        return out

    def nfd(self, codes):
        d = self.decompose(codes)
        # Canonical ordering: a stable sort of each run of non-starters.
        i = 0
        while i < len(d):
            if self.ccc.get(d[i], 0) == 0:
                i += 1
                continue
            j = i
            while j < len(d) and self.ccc.get(d[j], 0) != 0:
                j += 1
            d[i:j] = sorted(d[i:j], key=lambda c: self.ccc[c])
            i = j
        return tuple(d)


def composition_sequences(ucd):
    """Every spelling of 1 to 4 BMP code points that is canonically
    equivalent to a BMP character with a decomposition of two or more code
    points (Hangul syllables aside), with that character."""
    norm = Normalizer(ucd)
    by_nfd = {}
    for c in range(0x10000):
        if ucd.in_70(c) and not HANGUL_FIRST <= c <= HANGUL_LAST and not 0xD800 <= c <= 0xDFFF:
            by_nfd.setdefault(norm.nfd([c]), []).append(c)
    targets = {}
    for c in sorted(norm.mapping):
        if c < 0x10000 and len(norm.mapping[c]) >= 2 and not HANGUL_FIRST <= c <= HANGUL_LAST:
            targets[norm.nfd([c])] = c
    sequences = {}
    for d, target in targets.items():
        for spelling in spellings(d, by_nfd, norm):
            if len(spelling) <= 4:
                sequences[tuple(spelling)] = target
    return sequences


def spellings(d, by_nfd, norm):
    """Sequences of code points whose NFD is d: the first takes d[0] with
    some of the marks, the others the rest in any order."""
    n = len(d)
    results = set()

    def pieces(indices):
        # Non-empty subsequences of the remaining indices that some code
        # point decomposes to.
        for mask in range(1, 1 << len(indices)):
            chosen = [indices[i] for i in range(len(indices)) if mask >> i & 1]
            yield chosen, by_nfd.get(tuple(d[i] for i in chosen), [])

    def extend(prefix, remaining):
        if not remaining:
            if norm.nfd(prefix) == d:
                results.add(tuple(prefix))
            return
        if len(prefix) >= 4:
            return
        for chosen, codes in pieces(remaining):
            rest = [i for i in remaining if i not in chosen]
            for code in codes:
                extend(prefix + [code], rest)

    for chosen, codes in pieces(list(range(n))):
        if chosen[0] != 0:
            continue
        rest = [i for i in range(n) if i not in chosen]
        for code in codes:
            extend([code], rest)
    return sorted(results)


def composition_trie(sequences):
    root = {}
    for seq, target in sequences.items():
        node = root
        for c in seq:
            node = node.setdefault(c, {})
        node[None] = target
    words = []

    def emit(node, composite):
        at = len(words)
        children = sorted(k for k in node if k is not None)
        words.append(len(children) << 16 | composite)
        words.extend([0] * len(children))
        for i, c in enumerate(children):
            child = node[c]
            target = child.get(None, 0xFFFF)
            grandchildren = [k for k in child if k is not None]
            if not grandchildren and target < 0x8000:
                words[at + 1 + i] = c << 16 | target
            else:
                index = emit(child, target)
                assert index < 0x8000
                words[at + 1 + i] = c << 16 | 0x8000 | index
        return at

    # A path that is only a character itself is kept only where longer
    # spellings pass through it (U+00C5 on the way to U+01FA).
    def prune(node, depth):
        for c in [k for k in node if k is not None]:
            child = node[c]
            prune(child, depth + 1)
            if depth == 0 and child.get(None) == c and len(child) == 1:
                del node[c]
    prune(root, 0)
    emit(root, 0xFFFF)
    return words


TURKIC, SHARP_S, IOTA_SUBSCRIPT = 1, 2, 4


def case_mappings(ucd):
    """The full mappings (upper, title, lower) of every 7.0 character, and
    the alternative under a condition flag where there is one."""
    simple = {}
    for c, r in ucd.records.items():
        if not ucd.in_70(c):
            continue
        up = [int(r[12], 16)] if r[12] else [c]
        low = [int(r[13], 16)] if r[13] else [c]
        title = [int(r[14], 16)] if r[14] else up
        simple[c] = (up, title, low)
    full = dict(simple)
    for fields in data_lines(ucd.path("SpecialCasing.txt")):
        if len(fields) > 4 and fields[4]:
            continue  # conditional; the flags below select those
        c = int(fields[0], 16)
        if c in full:
            full[c] = (hexes(fields[3]), hexes(fields[2]), hexes(fields[1]))
    result = {}
    for c, (up, title, low) in full.items():
        mapping = [m if all(ucd.in_70(x) for x in m) else [c] for m in (up, title, low)]
        if any(m != [c] for m in mapping):
            result[c] = (tuple(mapping), None)
    norm = Normalizer(ucd)

    def alternative(c, flag, up=None, low=None):
        (u, t, l), _ = result[c]
        result[c] = ((u, t, l), (flag, (up or u, t, low or l)))
    alternative(0x0049, TURKIC, low=[0x0131])
    alternative(0x0069, TURKIC, up=[0x0130])
    alternative(0x0130, TURKIC, low=[0x0069])
    alternative(0x00DF, SHARP_S, up=[0x1E9E])
    alternative(0x0345, IOTA_SUBSCRIPT, up=[0x0345])
    for c in sorted(result):
        (u, t, l), alt = result[c]
        if c != 0x0345 and alt is None and 0x0345 in norm.nfd([c]) and u != t:
            alternative(c, IOTA_SUBSCRIPT, up=t)
    return result


def case_tables(ucd):
    mappings = case_mappings(ucd)
    deltas = []
    specials = []  # (condition, upper, title, lower)
    store = []

    def delta_index(d):
        if d not in deltas:
            deltas.append(d)
        return deltas.index(d)

    triples = set(range(0x01C4, 0x01CD)) | set(range(0x01F1, 0x01F4))

    def options(c):
        """The (kind, parameter) pairs that give c its mappings exactly."""
        if c not in mappings:
            return [(0, 0)]
        (u, t, l), alt = mappings[c]
        if c in triples:
            position = (c - (0x01C4 if c < 0x01F1 else 0x01F1)) % 3
            return [(3, position)]
        if alt or len(u) != 1 or len(l) != 1 or t != u:
            return [(6, None)]
        up, low = u[0], l[0]
        found = []
        if c % 2 == 0 and up == c and low == c + 1 or c % 2 == 1 and low == c and up == c - 1:
            found.append((1, 0))
        if c % 2 == 1 and up == c and low == c + 1 or c % 2 == 0 and low == c and up == c - 1:
            found.append((2, 0))
        if low == c and up != c:
            found.append((4, c - up))
        if up == c and low != c:
            found.append((5, low - c))
        return found or [(6, None)]

    def special_index(c):
        (u, t, l), alt = mappings[c]
        index = len(specials)
        specials.append((alt[0] if alt else 0, u, t, l, c))
        if alt:
            specials.append((0,) + alt[1] + (c,))
        return index

    words = []
    c = 0
    while c < MAX:
        best, best_end = None, c + 1
        for option in options(c):
            if option[0] in (3, 6):
                end = c + 1
            else:
                end = c + 1
                while end < MAX and option in options(end):
                    end += 1
            if best is None or end > best_end:
                best, best_end = option, end
        kind, param = best
        if kind in (4, 5):
            param = delta_index(param)
        elif kind == 6:
            param = special_index(c)
        if not words or kind in (3, 6) or (words[-1] >> 21) != (param | kind << 8):
            words.append(c | param << 21 | kind << 29)
        c = best_end
    words.append(MAX)
    assert len(deltas) <= 256 and len(specials) <= 256

    special_words = []
    for condition, u, t, l, c in specials:
        units = list(u if u != [c] else []) + list(t if t != [c] else []) + list(l if l != [c] else [])
        assert all(x < 0x10000 for x in units)
        counts = [len(u) if u != [c] else 0, len(t) if t != [c] else 0, len(l) if l != [c] else 0]
        start = find_or_append(store, units)
        special_words.append(start | counts[0] << 26 | counts[1] << 24 | counts[2] << 22 | condition << 28)
    return words, deltas, special_words, store


def find_or_append(store, units):
    if not units:
        return 0
    for i in range(len(store) - len(units) + 1):
        if store[i:i + len(units)] == units:
            return i
    store.extend(units)
    return len(store) - len(units)


def windows(words):
    """L127 and L255: the last ranges starting at or below 127 and 255."""
    l127 = max(i for i, w in enumerate(words) if (w & 0x1FFFFF) <= 127)
    l255 = max(i for i, w in enumerate(words) if (w & 0x1FFFFF) <= 255)
    return l127, l255


def emit_array(out, ctype, name, values, per_line=8, fmt="0x{:08X}", linkage="extern"):
    out.append(f"{linkage} const {ctype} {name}[{len(values)}] = {{")
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(fmt.format(v) for v in values[i:i + per_line]) + ",")
    out.append("};")


def emit_range_table(out, name, words):
    l127, l255 = windows(words)
    emit_array(out, "uint32_t", f"k{name}", words, linkage="static")
    out.append(f"extern const UniRangeTable k{name}Table = {{ k{name}, {l127 + 1}, {l255 + 1}, {len(words)} }};")
    out.append("")


def generate(root):
    ucd = Ucd(root)
    gc = general_categories(ucd)
    stored_gc = stored_general_categories(gc)
    lb, wb = line_breaks(ucd), word_breaks(ucd)
    out = [
        "// text/fonts/UnicodeTables.cpp",
        "//",
        "// Generated by tools/unicode/make_unicode_tables.py from the character",
        "// database, taken back to Unicode 7.0. Do not edit: run the script.",
        '#include "text/fonts/UnicodeTables.h"',
        "",
        "// The layout is the script's, which a test compares byte for byte.",
        "// clang-format off",
        "",
        "namespace fontengine {",
        "",
    ]
    emit_range_table(out, "GeneralCategory", range_words(stored_gc))
    emit_range_table(out, "GraphemeBreak", range_words(grapheme_breaks(ucd, gc)))
    emit_range_table(out, "Script", range_words(scripts(ucd)))
    emit_range_table(out, "LineWordBreak", range_words([lb[c] | wb[c] << 6 for c in range(MAX)]))
    emit_range_table(out, "BidiClass", range_words(bidi_classes(ucd)))
    emit_range_table(out, "EastAsianWidth", range_words(east_asian_widths(ucd)))
    emit_range_table(out, "JoiningType", range_words(joining_types(ucd, gc)))
    emit_range_table(out, "WhiteSpace", range_words(white_space(ucd)))
    emit_range_table(out, "Ignorable", range_words(ignorables(ucd)))
    brackets = bracket_pairs(ucd)
    emit_array(out, "uint32_t", "kBracketPairs", brackets)
    out.append(f"extern const int32_t kBracketPairCount = {len(brackets)};")
    adjacent, others = mirrors(ucd)
    emit_array(out, "uint16_t", "kMirrorAdjacent", adjacent, 12, "0x{:04X}")
    out.append(f"extern const int32_t kMirrorAdjacentCount = {len(adjacent)};")
    emit_array(out, "uint32_t", "kMirrorPairs", others)
    out.append(f"extern const int32_t kMirrorPairCount = {len(others)};")
    out.append("")
    sequences = composition_sequences(ucd)
    out.append(f"// {len(sequences)} spellings of the precomposed characters.")
    emit_array(out, "uint32_t", "kCompositionTrie", composition_trie(sequences))
    out.append("")
    words, deltas, special_words, store = case_tables(ucd)
    emit_range_table(out, "CaseMap", words)
    emit_array(out, "int32_t", "kCaseDeltas", deltas, 8, "{}")
    emit_array(out, "uint32_t", "kCaseSpecials", special_words)
    emit_array(out, "uint16_t", "kCaseUnits", store, 12, "0x{:04X}")
    out += ["", "// clang-format on", "", "} // namespace fontengine", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd", default="/usr/share/unicode")
    target = parser.add_mutually_exclusive_group(required=True)
    target.add_argument("--out")
    target.add_argument("--check")
    args = parser.parse_args()
    text = generate(args.ucd)
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(f"{args.check} differs from what {sys.argv[0]} writes: regenerate it")
        return
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
