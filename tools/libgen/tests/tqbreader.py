"""An independent TQB decoder for the tests.

It shares no code with the writer: it reads the container exactly as the
loader is described to (u32 groups with the fifth byte taken whole, u30 range
checks, counts checked against the bytes left), so a writer fault shows up as
a decoding error or a wrong value here instead of being mirrored."""

import struct


class TqbFormatError(Exception):
    pass


class Reader:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def left(self):
        return len(self.data) - self.pos

    def u8(self):
        if self.pos >= len(self.data):
            raise TqbFormatError("read past the end at %d" % self.pos)
        v = self.data[self.pos]
        self.pos += 1
        return v

    def u16(self):
        return self.u8() | (self.u8() << 8)

    def u32(self):
        result = 0
        for shift in (0, 7, 14, 21):
            b = self.u8()
            result |= (b & 0x7F) << shift
            if not b & 0x80:
                return result
        result |= self.u8() << 28
        return result & 0xFFFFFFFF

    def s32(self):
        v = self.u32()
        return v - (1 << 32) if v & 0x80000000 else v

    def u30(self):
        v = self.u32()
        if v >= 1 << 30:
            raise TqbFormatError("u30 of %d at %d" % (v, self.pos))
        return v

    def count(self, what):
        n = self.u30()
        if n > self.left():
            raise TqbFormatError("%s count %d exceeds the %d bytes left" % (what, n, self.left()))
        return n

    def d64(self):
        if self.left() < 8:
            raise TqbFormatError("double past the end")
        v = struct.unpack_from("<d", self.data, self.pos)[0]
        self.pos += 8
        return v

    def raw(self, n):
        if n > self.left():
            raise TqbFormatError("raw bytes past the end")
        v = self.data[self.pos:self.pos + n]
        self.pos += n
        return v


def _traits(r):
    out = []
    for _ in range(r.count("trait")):
        t = {"name": r.u30()}
        kb = r.u8()
        kind = kb & 0x0F
        t["kind"] = kind
        t["final"] = bool(kb & 0x10)
        t["override"] = bool(kb & 0x20)
        if kind in (0, 6):
            t["slot_id"] = r.u30()
            t["type"] = r.u30()
            t["value_index"] = r.u30()
            t["value_kind"] = r.u8() if t["value_index"] else None
        elif kind in (1, 2, 3):
            t["disp_id"] = r.u30()
            t["method"] = r.u30()
        elif kind == 4:
            t["slot_id"] = r.u30()
            t["class_index"] = r.u30()
        else:
            raise TqbFormatError("trait kind %d" % kind)
        t["metadata"] = [r.u30() for _ in range(r.u30())] if kb & 0x40 else []
        out.append(t)
    return out


def read_block(data):
    """Decodes a full block into a dict of sections; refuses stubs."""
    r = Reader(data)
    if len(data) < 4:
        raise TqbFormatError("shorter than a header")
    minor, major = r.u16(), r.u16()
    if (major, minor) not in ((46, 16), (47, 12)):
        raise TqbFormatError("version %d.%d" % (major, minor))
    b = {"version": (major, minor)}
    n = r.count("int")
    b["ints"] = [0] + [r.s32() for _ in range(max(n - 1, 0))]
    n = r.count("uint")
    b["uints"] = [0] + [r.u32() for _ in range(max(n - 1, 0))]
    n = r.count("double")
    b["doubles"] = [float("nan")] + [r.d64() for _ in range(max(n - 1, 0))]
    n = r.count("string")
    strings = [""]
    for _ in range(max(n - 1, 0)):
        length = r.u30()
        strings.append(r.raw(length).decode("utf-8", "surrogatepass"))
    b["strings"] = strings
    n = r.count("namespace")
    b["namespaces"] = [None] + [(r.u8(), r.u30()) for _ in range(max(n - 1, 0))]
    n = r.count("namespace set")
    sets = [None]
    for _ in range(max(n - 1, 0)):
        sets.append(tuple(r.u30() for _ in range(r.count("set entry"))))
    b["ns_sets"] = sets
    n = r.count("multiname")
    mns = [None]
    for _ in range(max(n - 1, 0)):
        kind = r.u8()
        if kind in (0x07, 0x0D):
            fields = (r.u30(), r.u30())
        elif kind in (0x0F, 0x10):
            fields = (r.u30(),)
        elif kind in (0x11, 0x12):
            fields = ()
        elif kind in (0x09, 0x0E):
            fields = (r.u30(), r.u30())
        elif kind in (0x1B, 0x1C):
            fields = (r.u30(),)
        elif kind == 0x1D:
            fields = (r.u30(), r.u30(), r.u30())
        else:
            raise TqbFormatError("multiname kind 0x%x" % kind)
        mns.append((kind, fields))
    b["multinames"] = mns
    methods = []
    for _ in range(r.count("method")):
        m = {}
        pc = r.u30()
        m["return_type"] = r.u30()
        m["param_types"] = [r.u30() for _ in range(pc)]
        m["name"] = r.u30()
        m["flags"] = r.u8()
        m["optional"] = []
        if m["flags"] & 0x08:
            oc = r.u30()
            if oc < 1 or oc > pc:
                raise TqbFormatError("optional count %d for %d parameters" % (oc, pc))
            m["optional"] = [(r.u30(), r.u8()) for _ in range(oc)]
        m["param_names"] = [r.u30() for _ in range(pc)] if m["flags"] & 0x80 else []
        methods.append(m)
    b["methods"] = methods
    metadata = []
    for _ in range(r.count("metadata")):
        name = r.u30()
        items = [(r.u30(), r.u30()) for _ in range(r.u30())]
        metadata.append({"name": name, "items": items})
    b["metadata"] = metadata
    instances = []
    for _ in range(r.count("class")):
        i = {"name": r.u30(), "base": r.u30(), "flags": r.u8()}
        i["protected_ns"] = r.u30() if i["flags"] & 0x08 else 0
        i["interfaces"] = [r.u30() for _ in range(r.u30())]
        i["iinit"] = r.u30()
        i["traits"] = _traits(r)
        instances.append(i)
    b["instances"] = instances
    b["classes"] = [{"cinit": r.u30(), "traits": _traits(r)} for _ in instances]
    b["scripts"] = [{"init": r.u30(), "traits": _traits(r)} for _ in range(r.count("script"))]
    bodies = []
    for _ in range(r.count("body")):
        body = {"method": r.u30(), "max_stack": r.u30(), "local_count": r.u30(),
                "init_scope_depth": r.u30(), "max_scope_depth": r.u30()}
        code_length = r.u30()
        if code_length >= r.left():
            raise TqbFormatError("code runs to the end of the block")
        body["code"] = r.raw(code_length)
        body["exceptions"] = [tuple(r.u30() for _ in range(5)) for _ in range(r.u30())]
        body["traits"] = _traits(r)
        bodies.append(body)
    b["bodies"] = bodies
    if r.left():
        raise TqbFormatError("%d bytes after the last section" % r.left())
    return b


def qname_text(b, mn_index):
    """'uri::name' (or 'name' for an empty URI) of a qname, with its ns kind."""
    kind, fields = b["multinames"][mn_index]
    if kind != 0x07:
        raise TqbFormatError("multiname %d is not a qname" % mn_index)
    ns_kind, ns_name = b["namespaces"][fields[0]]
    uri = b["strings"][ns_name]
    name = b["strings"][fields[1]]
    return (uri + "::" + name) if uri else name
