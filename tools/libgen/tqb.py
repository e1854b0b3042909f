"""TQB block writer: a small assembler for bytecode blocks.

A `Block` holds the sections of one block as plain lists whose positions are
the indices the block refers to; `Block.serialize()` writes them in container
order. The `ConstantPool` interns constants on request, but every list can
also be filled directly, so that tests can build blocks with real bytecode
bodies or deliberately broken ones (wrong kinds, indices out of range,
over-long counts; see `serialize(strict=False)` and `Block.count_overrides`).

Index 0 of the int, uint, double, string, namespace, namespace-set and
multiname tables is implicit and never written; the Python lists keep a
placeholder there so that list positions and block indices agree.
"""

from dataclasses import dataclass, field
from typing import List, Optional, Tuple

from .encoding import ByteWriter

# Header version words: (minor, major).
VERSION_46_16 = (16, 46)
VERSION_47_12 = (12, 47)

# Namespace kinds.
NS_PRIVATE = 0x05
NS_NAMESPACE = 0x08
NS_PACKAGE = 0x16
NS_PACKAGE_INTERNAL = 0x17
NS_PROTECTED = 0x18
NS_EXPLICIT = 0x19
NS_STATIC_PROTECTED = 0x1A

# Multiname kinds.
MN_QNAME = 0x07
MN_QNAME_A = 0x0D
MN_RTQNAME = 0x0F
MN_RTQNAME_A = 0x10
MN_RTQNAME_L = 0x11
MN_RTQNAME_LA = 0x12
MN_MULTINAME = 0x09
MN_MULTINAME_A = 0x0E
MN_MULTINAME_L = 0x1B
MN_MULTINAME_LA = 0x1C
MN_TYPENAME = 0x1D

# Constant (default value) kinds.
CK_UNDEFINED = 0x00
CK_UTF8 = 0x01
CK_INT = 0x03
CK_UINT = 0x04
CK_PRIVATE_NS = 0x05
CK_DOUBLE = 0x06
CK_NAMESPACE = 0x08
CK_FALSE = 0x0A
CK_TRUE = 0x0B
CK_NULL = 0x0C

# Method flags (the byte in the signature record).
METHOD_NEED_ARGUMENTS = 0x01
METHOD_NEED_ACTIVATION = 0x02
METHOD_NEED_REST = 0x04
METHOD_HAS_OPTIONAL = 0x08
METHOD_IGNORE_REST = 0x10
METHOD_NATIVE = 0x20
METHOD_SET_DXNS = 0x40
METHOD_HAS_PARAM_NAMES = 0x80

# Instance flags.
INSTANCE_SEALED = 0x01
INSTANCE_FINAL = 0x02
INSTANCE_INTERFACE = 0x04
INSTANCE_PROTECTED_NS = 0x08

# Trait kinds and attributes.
TRAIT_SLOT = 0
TRAIT_METHOD = 1
TRAIT_GETTER = 2
TRAIT_SETTER = 3
TRAIT_CLASS = 4
TRAIT_CONST = 6
ATTR_FINAL = 0x10
ATTR_OVERRIDE = 0x20
ATTR_METADATA = 0x40


@dataclass
class Namespace:
    kind: int
    name: int  # string index


@dataclass
class Multiname:
    kind: int
    # Fields in their written order: (ns, name) for a qname, (name,) for an
    # rtqname, () for the late forms, (name, nsset) for a multiname, (nsset,)
    # for multinamelate, (base, param_count, param) for a typename.
    fields: Tuple[int, ...]


@dataclass
class MethodInfo:
    param_types: List[int]
    return_type: int = 0
    name: int = 0
    flags: int = 0
    optional: List[Tuple[int, int]] = field(default_factory=list)  # (value index, kind)
    param_names: List[int] = field(default_factory=list)


@dataclass
class MetadataInfo:
    name: int
    items: List[Tuple[int, int]] = field(default_factory=list)  # (key, value) string indices


@dataclass
class Trait:
    name: int
    kind: int
    attrs: int = 0
    # slot and const
    slot_id: int = 0
    type_name: int = 0
    value_index: int = 0
    value_kind: int = 0
    # method, getter, setter
    disp_id: int = 0
    method: int = 0
    # class
    class_index: int = 0
    metadata: List[int] = field(default_factory=list)

    @staticmethod
    def slot(name, type_name=0, value_index=0, value_kind=0, slot_id=0, const=False, metadata=()):
        return Trait(name, TRAIT_CONST if const else TRAIT_SLOT, slot_id=slot_id, type_name=type_name,
                     value_index=value_index, value_kind=value_kind, metadata=list(metadata))

    @staticmethod
    def method_trait(name, method, kind=TRAIT_METHOD, attrs=0, disp_id=0, metadata=()):
        return Trait(name, kind, attrs=attrs, disp_id=disp_id, method=method, metadata=list(metadata))

    @staticmethod
    def class_trait(name, class_index, slot_id=0, metadata=()):
        return Trait(name, TRAIT_CLASS, slot_id=slot_id, class_index=class_index, metadata=list(metadata))


@dataclass
class InstanceInfo:
    name: int
    base: int
    flags: int
    protected_ns: int = 0
    interfaces: List[int] = field(default_factory=list)
    iinit: int = 0
    traits: List[Trait] = field(default_factory=list)


@dataclass
class ClassInfo:
    cinit: int
    traits: List[Trait] = field(default_factory=list)


@dataclass
class ScriptInfo:
    init: int
    traits: List[Trait] = field(default_factory=list)


@dataclass
class ExceptionInfo:
    start: int
    end: int
    target: int
    exc_type: int = 0
    var_name: int = 0


@dataclass
class MethodBody:
    method: int
    max_stack: int = 0
    local_count: int = 1
    init_scope_depth: int = 0
    max_scope_depth: int = 0
    code: bytes = b""
    exceptions: List[ExceptionInfo] = field(default_factory=list)
    traits: List[Trait] = field(default_factory=list)


class ConstantPool:
    """The block's constant tables, with interning helpers.

    Interning never merges private namespaces: each one is a distinct entry,
    as the loader treats them."""

    def __init__(self):
        self.ints = [0]
        self.uints = [0]
        self.doubles = [float("nan")]
        self.strings = [""]
        self.namespaces: List[Optional[Namespace]] = [None]
        self.ns_sets: List[Optional[Tuple[int, ...]]] = [None]
        self.multinames: List[Optional[Multiname]] = [None]
        self._index = {}

    def _intern(self, table, key, value):
        found = self._index.get((id(table), key))
        if found is not None:
            return found
        table.append(value)
        self._index[(id(table), key)] = len(table) - 1
        return len(table) - 1

    def int_(self, value):
        return self._intern(self.ints, value, value)

    def uint(self, value):
        return self._intern(self.uints, value, value)

    def double(self, value):
        # Keyed by bit pattern so that -0.0 and NaN keep their own entries.
        import struct
        return self._intern(self.doubles, struct.pack("<d", value), value)

    def string(self, text):
        if text == "":
            return self._intern(self.strings, "\0empty", "")
        return self._intern(self.strings, text, text)

    def namespace(self, kind, uri):
        # The empty URI needs a real string entry: name index 0 would make
        # the any-namespace instead.
        name = self.string(uri)
        if kind == NS_PRIVATE:
            self.namespaces.append(Namespace(kind, name))
            return len(self.namespaces) - 1
        return self._intern(self.namespaces, (kind, name), Namespace(kind, name))

    def ns_set(self, namespaces):
        key = tuple(namespaces)
        return self._intern(self.ns_sets, key, key)

    def qname(self, ns, name, attribute=False):
        kind = MN_QNAME_A if attribute else MN_QNAME
        key = (kind, ns, name)
        return self._intern(self.multinames, key, Multiname(kind, (ns, name)))

    def multiname(self, name, nsset, attribute=False):
        kind = MN_MULTINAME_A if attribute else MN_MULTINAME
        key = (kind, name, nsset)
        return self._intern(self.multinames, key, Multiname(kind, (name, nsset)))

    def typename(self, base, param):
        key = (MN_TYPENAME, base, param)
        return self._intern(self.multinames, key, Multiname(MN_TYPENAME, (base, 1, param)))

    def add_namespace(self, kind, name_index):
        """Appends a namespace without interning or checking (test blocks)."""
        self.namespaces.append(Namespace(kind, name_index))
        return len(self.namespaces) - 1

    def add_multiname(self, kind, fields):
        """Appends a multiname without interning or checking (test blocks)."""
        self.multinames.append(Multiname(kind, tuple(fields)))
        return len(self.multinames) - 1


class Block:
    """One TQB block. Fill the lists, then call `serialize()`."""

    def __init__(self, version=VERSION_46_16):
        self.version = version
        self.pool = ConstantPool()
        self.methods: List[MethodInfo] = []
        self.metadata: List[MetadataInfo] = []
        self.instances: List[InstanceInfo] = []
        self.classes: List[ClassInfo] = []
        self.scripts: List[ScriptInfo] = []
        self.bodies: List[MethodBody] = []
        # Section name -> count written in place of the real one (broken
        # blocks). Names: ints, uints, doubles, strings, namespaces, ns_sets,
        # multinames, methods, metadata, classes, scripts, bodies.
        self.count_overrides = {}

    # Convenience builders -------------------------------------------------

    def add_method(self, info):
        self.methods.append(info)
        return len(self.methods) - 1

    def add_metadata(self, name, items=()):
        pool = self.pool
        entry = MetadataInfo(pool.string(name), [(pool.string(k) if k else 0, pool.string(v))
                                                 for k, v in items])
        self.metadata.append(entry)
        return len(self.metadata) - 1

    def add_class(self, instance, class_info):
        self.instances.append(instance)
        self.classes.append(class_info)
        return len(self.instances) - 1

    def add_script(self, script):
        self.scripts.append(script)
        return len(self.scripts) - 1

    def add_body(self, body):
        self.bodies.append(body)
        return len(self.bodies) - 1

    # Writing ---------------------------------------------------------------

    def serialize(self, strict=True):
        """The block's bytes. With strict=False, u30 fields may hold values of
        2^30 and above (written in the five-byte form) for refusal tests."""
        w = ByteWriter()
        minor, major = self.version
        w.u16(minor)
        w.u16(major)
        self._write_constant_pool(w, strict)
        self._write_counted(w, "methods", self.methods, strict, self._write_method)
        self._write_counted(w, "metadata", self.metadata, strict, self._write_metadata)
        self._write_counted(w, "classes", self.instances, strict, self._write_instance)
        for info in self.classes:
            w.u30(info.cinit, strict)
            self._write_traits(w, info.traits, strict)
        self._write_counted(w, "scripts", self.scripts, strict, self._write_script)
        self._write_counted(w, "bodies", self.bodies, strict, self._write_body)
        return w.getvalue()

    def _count(self, name, real):
        return self.count_overrides.get(name, real)

    def _write_counted(self, w, name, items, strict, write_item):
        w.u30(self._count(name, len(items)), strict)
        for item in items:
            write_item(w, item, strict)

    def _write_constant_pool(self, w, strict):
        p = self.pool
        w.u30(self._count("ints", len(p.ints)), strict)
        for v in p.ints[1:]:
            w.s32(v)
        w.u30(self._count("uints", len(p.uints)), strict)
        for v in p.uints[1:]:
            w.u32(v)
        w.u30(self._count("doubles", len(p.doubles)), strict)
        for v in p.doubles[1:]:
            w.d64(v)
        w.u30(self._count("strings", len(p.strings)), strict)
        for s in p.strings[1:]:
            data = s.encode("utf-8", "surrogatepass")
            w.u30(len(data), strict)
            w.raw(data)
        w.u30(self._count("namespaces", len(p.namespaces)), strict)
        for ns in p.namespaces[1:]:
            w.u8(ns.kind)
            w.u30(ns.name, strict)
        w.u30(self._count("ns_sets", len(p.ns_sets)), strict)
        for members in p.ns_sets[1:]:
            w.u30(len(members), strict)
            for m in members:
                w.u30(m, strict)
        w.u30(self._count("multinames", len(p.multinames)), strict)
        for mn in p.multinames[1:]:
            w.u8(mn.kind)
            for f in mn.fields:
                w.u30(f, strict)

    @staticmethod
    def _write_method(w, m, strict):
        w.u30(len(m.param_types), strict)
        w.u30(m.return_type, strict)
        for t in m.param_types:
            w.u30(t, strict)
        w.u30(m.name, strict)
        w.u8(m.flags)
        if m.flags & METHOD_HAS_OPTIONAL:
            w.u30(len(m.optional), strict)
            for index, kind in m.optional:
                w.u30(index, strict)
                w.u8(kind)
        if m.flags & METHOD_HAS_PARAM_NAMES:
            for n in m.param_names:
                w.u30(n, strict)

    @staticmethod
    def _write_metadata(w, md, strict):
        w.u30(md.name, strict)
        w.u30(len(md.items), strict)
        for key, value in md.items:
            w.u30(key, strict)
            w.u30(value, strict)

    def _write_instance(self, w, inst, strict):
        w.u30(inst.name, strict)
        w.u30(inst.base, strict)
        w.u8(inst.flags)
        if inst.flags & INSTANCE_PROTECTED_NS:
            w.u30(inst.protected_ns, strict)
        w.u30(len(inst.interfaces), strict)
        for i in inst.interfaces:
            w.u30(i, strict)
        w.u30(inst.iinit, strict)
        self._write_traits(w, inst.traits, strict)

    def _write_script(self, w, script, strict):
        w.u30(script.init, strict)
        self._write_traits(w, script.traits, strict)

    def _write_body(self, w, body, strict):
        w.u30(body.method, strict)
        w.u30(body.max_stack, strict)
        w.u30(body.local_count, strict)
        w.u30(body.init_scope_depth, strict)
        w.u30(body.max_scope_depth, strict)
        w.u30(len(body.code), strict)
        w.raw(body.code)
        w.u30(len(body.exceptions), strict)
        for e in body.exceptions:
            for v in (e.start, e.end, e.target, e.exc_type, e.var_name):
                w.u30(v, strict)
        self._write_traits(w, body.traits, strict)

    @staticmethod
    def _write_traits(w, traits, strict):
        w.u30(len(traits), strict)
        for t in traits:
            w.u30(t.name, strict)
            attrs = t.attrs | (ATTR_METADATA if t.metadata else 0)
            w.u8(t.kind | attrs)
            if t.kind in (TRAIT_SLOT, TRAIT_CONST):
                w.u30(t.slot_id, strict)
                w.u30(t.type_name, strict)
                w.u30(t.value_index, strict)
                if t.value_index:
                    w.u8(t.value_kind)
            elif t.kind in (TRAIT_METHOD, TRAIT_GETTER, TRAIT_SETTER):
                w.u30(t.disp_id, strict)
                w.u30(t.method, strict)
            elif t.kind == TRAIT_CLASS:
                w.u30(t.slot_id, strict)
                w.u30(t.class_index, strict)
            if t.metadata:
                w.u30(len(t.metadata), strict)
                for m in t.metadata:
                    w.u30(m, strict)
