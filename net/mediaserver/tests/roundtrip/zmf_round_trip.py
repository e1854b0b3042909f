"""Random object graphs round-trip between this small codec and the native
one, both ways, in encoding 3 and in encoding 0 (script values and legacy
values).

    zmf_round_trip.py <zmf_codec_host> [--graphs N] [--seed S]

Each graph is encoded here and handed to the host, which decodes it and
encodes it again; what comes back is decoded here and must be the graph it
started from: the same values, and the same sharing (a shared object stays
one object, a cycle stays a cycle). Values: undefined, null, booleans,
numbers, strings, dense arrays and anonymous objects.
"""

import argparse
import math
import os
import random
import struct
import subprocess
import sys
import tempfile


class Undefined:
    def __repr__(self):
        return "undefined"


UNDEFINED = Undefined()


class Obj:
    """An anonymous object: members by name, in insertion order."""

    def __init__(self):
        self.members = {}


# --- Encoding 3 ---------------------------------------------------------------


def u29(value):
    value &= 0x1FFFFFFF
    if value < 0x80:
        return bytes([value])
    if value < 0x4000:
        return bytes([value >> 7 | 0x80, value & 0x7F])
    if value < 0x200000:
        return bytes([value >> 14 | 0x80, value >> 7 & 0x7F | 0x80, value & 0x7F])
    return bytes([value >> 22 | 0x80, value >> 15 & 0x7F | 0x80, value >> 8 & 0x7F | 0x80, value & 0xFF])


class Zmf3Writer:
    def __init__(self):
        self.out = bytearray()
        self.strings = {}
        self.objects = {}
        self.anonymous_traits = None

    def string(self, text):
        if text == "":
            self.out += b"\x01"
        elif text in self.strings:
            self.out += u29(self.strings[text] << 1)
        else:
            self.strings[text] = len(self.strings)
            data = text.encode("utf-8")
            self.out += u29(len(data) << 1 | 1) + data

    def value(self, v):
        if v is UNDEFINED:
            self.out += b"\x00"
        elif v is None:
            self.out += b"\x01"
        elif v is True or v is False:
            self.out += b"\x03" if v else b"\x02"
        elif isinstance(v, int) and -(1 << 28) <= v < (1 << 28):
            self.out += b"\x04" + u29(v)
        elif isinstance(v, (int, float)):
            self.out += b"\x05" + struct.pack(">d", float(v))
        elif isinstance(v, str):
            self.out += b"\x06"
            self.string(v)
        else:
            self.out += b"\x09" if isinstance(v, list) else b"\x0a"
            if id(v) in self.objects:
                self.out += u29(self.objects[id(v)] << 1)
                return
            self.objects[id(v)] = len(self.objects)
            if isinstance(v, list):
                self.out += u29(len(v) << 1 | 1) + b"\x01"
                for element in v:
                    self.value(element)
                return
            if self.anonymous_traits is None:
                self.anonymous_traits = 0
                self.out += u29(0x0B) + b"\x01"  # dynamic, no sealed members, no class name
            else:
                self.out += u29(self.anonymous_traits << 2 | 1)
            for name, member in v.members.items():
                self.string(name)
                self.value(member)
            self.out += b"\x01"


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("read past the end")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def u8(self):
        return self.take(1)[0]


class Zmf3Reader(Reader):
    def __init__(self, data):
        super().__init__(data)
        self.strings = []
        self.objects = []
        self.traits = []

    def u29(self):
        value = 0
        for i in range(4):
            b = self.u8()
            if i == 3:
                return value << 8 | b
            value = value << 7 | (b & 0x7F)
            if not b & 0x80:
                return value
        return value

    def string(self):
        h = self.u29()
        if not h & 1:
            return self.strings[h >> 1]
        text = self.take(h >> 1).decode("utf-8")
        if text:
            self.strings.append(text)
        return text

    def value(self):
        marker = self.u8()
        if marker == 0:
            return UNDEFINED
        if marker in (1, 2, 3):
            return [None, False, True][marker - 1]
        if marker == 4:
            v = self.u29()
            return v - (1 << 29) if v & (1 << 28) else v
        if marker == 5:
            return struct.unpack(">d", self.take(8))[0]
        if marker == 6:
            return self.string()
        if marker in (9, 10):
            h = self.u29()
            if not h & 1:
                return self.objects[h >> 1]
            if marker == 9:
                made = []
                self.objects.append(made)
                while self.string() != "":
                    raise ValueError("associative array members")
                for _ in range(h >> 1):
                    made.append(self.value())
                return made
            made = Obj()
            self.objects.append(made)
            if h & 3 == 1:
                traits = self.traits[h >> 2]
            else:
                if h & 4:
                    raise ValueError("externalizable")
                class_name = self.string()
                traits = (class_name, [self.string() for _ in range(h >> 4)], bool(h & 8))
                self.traits.append(traits)
            for name in traits[1]:
                made.members[name] = self.value()
            if traits[2]:
                while True:
                    name = self.string()
                    if name == "":
                        break
                    made.members[name] = self.value()
            return made
        raise ValueError("marker %d" % marker)


# --- Encoding 0 ---------------------------------------------------------------


class Zmf0Writer:
    def __init__(self):
        self.out = bytearray()
        self.objects = {}

    def name(self, text):
        data = text.encode("utf-8")
        self.out += struct.pack(">H", len(data)) + data

    def value(self, v):
        if v is UNDEFINED:
            self.out += b"\x06"
        elif v is None:
            self.out += b"\x05"
        elif v is True or v is False:
            self.out += b"\x01" + (b"\x01" if v else b"\x00")
        elif isinstance(v, (int, float)):
            self.out += b"\x00" + struct.pack(">d", float(v))
        elif isinstance(v, str):
            data = v.encode("utf-8")
            if len(data) < 0x10000:
                self.out += b"\x02" + struct.pack(">H", len(data)) + data
            else:
                self.out += b"\x0c" + struct.pack(">I", len(data)) + data
        elif id(v) in self.objects:
            self.out += b"\x07" + struct.pack(">H", self.objects[id(v)])
        else:
            self.objects[id(v)] = len(self.objects)
            if isinstance(v, list):
                self.out += b"\x0a" + struct.pack(">I", len(v))
                for element in v:
                    self.value(element)
                return
            self.out += b"\x03"
            for name, member in v.members.items():
                self.name(name)
                self.value(member)
            self.out += b"\x00\x00\x09"


class Zmf0Reader(Reader):
    def __init__(self, data):
        super().__init__(data)
        self.objects = []

    def text(self, form):
        n = struct.unpack(">H", self.take(2))[0] if form == 2 else struct.unpack(">I", self.take(4))[0]
        return self.take(n).decode("utf-8")

    def members(self, made, store):
        while True:
            name = self.text(2)
            marker, value = self.marked()
            if marker == 9:
                return
            store(made, name, value)

    def marked(self):
        marker = self.u8()
        if marker == 0:
            return marker, struct.unpack(">d", self.take(8))[0]
        if marker == 1:
            return marker, self.u8() != 0
        if marker in (2, 12):
            return marker, self.text(marker)
        if marker == 5:
            return marker, None
        if marker in (6, 13, 9):
            return marker, UNDEFINED
        if marker == 7:
            return marker, self.objects[struct.unpack(">H", self.take(2))[0]]
        if marker == 3:
            made = Obj()
            self.objects.append(made)
            self.members(made, lambda o, n, v: o.members.__setitem__(n, v))
            return marker, made
        if marker == 8:
            made = [UNDEFINED] * struct.unpack(">I", self.take(4))[0]
            self.objects.append(made)
            self.members(made, lambda o, n, v: o.__setitem__(int(n), v))
            return marker, made
        if marker == 10:
            made = []
            self.objects.append(made)
            for _ in range(struct.unpack(">I", self.take(4))[0]):
                made.append(self.value())
            return marker, made
        raise ValueError("marker %d" % marker)

    def value(self):
        return self.marked()[1]


# --- Graphs -------------------------------------------------------------------


def random_text(rng):
    alphabet = "abcXYZ09 _-\u00e9\u4e2d\U0001f600"
    return "".join(rng.choice(alphabet) for _ in range(rng.randrange(0, 6)))


def random_graph(rng):
    """A graph whose containers may be shared and may hold one another."""
    containers = []
    for _ in range(rng.randrange(1, 8)):
        containers.append([] if rng.random() < 0.4 else Obj())

    def scalar():
        pick = rng.randrange(8)
        if pick == 0:
            return UNDEFINED
        if pick == 1:
            return None
        if pick == 2:
            return rng.random() < 0.5
        if pick == 3:
            return rng.randrange(-(1 << 30), 1 << 30)
        if pick == 4:
            return rng.choice([0.5, -1e300, 1e-300, 2.0 ** 53, -0.25, math.pi])
        return random_text(rng)

    for container in containers:
        for _ in range(rng.randrange(0, 6)):
            value = rng.choice(containers) if rng.random() < 0.3 else scalar()
            if isinstance(container, list):
                container.append(value)
            else:
                name = random_text(rng) or "k"
                container.members[name] = value
    return containers[0]


def same(a, b, seen):
    """Structural equality that also holds the sharing of a and b to one mapping."""
    if isinstance(a, (list, Obj)):
        if type(a) is not type(b):
            return False
        if id(a) in seen:
            return seen[id(a)] is b
        seen[id(a)] = b
        if isinstance(a, list):
            return len(a) == len(b) and all(same(x, y, seen) for x, y in zip(a, b))
        return a.members.keys() == b.members.keys() and all(
            same(v, b.members[k], seen) for k, v in a.members.items())
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return float(a) == float(b) and math.copysign(1, float(a)) == math.copysign(1, float(b))
    return a == b if not isinstance(a, Undefined) else b is UNDEFINED


def records(blobs):
    return b"".join(struct.pack(">I", len(b)) + bytes(b) for b in blobs)


def unrecords(data):
    out, at = [], 0
    while at < len(data):
        n = struct.unpack(">I", data[at:at + 4])[0]
        out.append(data[at + 4:at + 4 + n])
        at += 4 + n
    return out


CODECS = {
    "zmf3": (Zmf3Writer, Zmf3Reader),
    "zmf0": (Zmf0Writer, Zmf0Reader),
    "legacy0": (Zmf0Writer, Zmf0Reader),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host")
    parser.add_argument("--graphs", type=int, default=200)
    parser.add_argument("--seed", type=int, default=38)
    args = parser.parse_args()
    failures = 0
    for mode, (writer_class, reader_class) in CODECS.items():
        rng = random.Random(args.seed)
        graphs = [random_graph(rng) for _ in range(args.graphs)]
        blobs = []
        for graph in graphs:
            writer = writer_class()
            writer.value(graph)
            blobs.append(writer.out)
            # The codec reads its own writing first.
            assert same(graph, reader_class(bytes(writer.out)).value(), {}), mode
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in")
            target = os.path.join(folder, "out")
            with open(source, "wb") as f:
                f.write(records(blobs))
            run = subprocess.run([args.host, mode, source, target], capture_output=True, text=True)
            if run.returncode != 0:
                print("%s: the host failed (%d): %s" % (mode, run.returncode, run.stderr))
                failures += 1
                continue
            with open(target, "rb") as f:
                back = unrecords(f.read())
        for index, (graph, blob) in enumerate(zip(graphs, back)):
            reader = reader_class(blob)
            try:
                value = reader.value()
            except (ValueError, IndexError, UnicodeDecodeError) as e:
                print("%s graph %d: the host's bytes do not decode: %s (%s)" % (mode, index, e, blob.hex()))
                failures += 1
                continue
            if reader.at != len(blob) or not same(graph, value, {}):
                print("%s graph %d differs after the round trip: %s" % (mode, index, blob.hex()))
                failures += 1
        print("%s: %d graphs" % (mode, len(graphs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
