"""Writes a resolved library as a TQB block.

Bodies appear only as their headers: every method that has a C++ body (or a
generated one) gets a body record with an empty code array, so the loader
keeps its activation traits and local counts; natives and interface methods
get none.
"""

from . import tqb
from .library import GENERATOR_METADATA, ns_key


class BlockBuilder:
    def __init__(self, lib):
        self.lib = lib
        self.block = tqb.Block()
        self.pool = self.block.pool
        self._ns = {}
        self._metadata = {}

    # Names -----------------------------------------------------------------------

    def namespace(self, ref):
        key = ns_key(ref)
        if key not in self._ns:
            self._ns[key] = self.pool.namespace(ref.kind, ref.uri)
        return self._ns[key]

    def qname(self, ref, name):
        return self.pool.qname(self.namespace(ref), self.pool.string(name))

    def type_name(self, rtype):
        """Multiname of a declared type; 0 for '*'."""
        if rtype.is_void:
            return self.pool.qname(self.pool.namespace(tqb.NS_PACKAGE, ""), self.pool.string("void"))
        if rtype.vector_of is not None:
            base = self.class_name(rtype.cls)
            return self.pool.typename(base, self.type_name(rtype.vector_of))
        if rtype.cls is None:
            return 0
        return self.class_name(rtype.cls)

    def class_name(self, rc):
        # A class is named in its own namespace without the API mark's effect
        # on lookups: the mark is part of the URI as written.
        return self.qname(rc.ns, rc.decl.name)

    def metadata_indices(self, metadata):
        out = []
        for m in metadata:
            if m.name in GENERATOR_METADATA:
                continue
            key = (m.name, tuple(m.items))
            if key not in self._metadata:
                self._metadata[key] = self.block.add_metadata(m.name, [(k, v) for k, v in m.items])
            out.append(self._metadata[key])
        return out

    # Methods ----------------------------------------------------------------------

    def method_info(self, rm):
        flags = 0
        optional = []
        for _, ptype, default in rm.params:
            if default is not None:
                optional.append(self.encode(default, ptype))
        if optional:
            flags |= tqb.METHOD_HAS_OPTIONAL
        if rm.rest is not None:
            flags |= tqb.METHOD_NEED_REST
        if rm.needs_arguments:
            flags |= tqb.METHOD_NEED_ARGUMENTS
        if rm.needs_activation:
            # The body creates functions over its activation; with this flag
            # the loader gives the method (empty) activation traits.
            flags |= tqb.METHOD_NEED_ACTIVATION
        if rm.role == "native":
            flags |= tqb.METHOD_NATIVE
        ret = 0 if rm.kind in ("cinit", "script-init") else self.type_name(rm.return_type)
        return tqb.MethodInfo([self.type_name(p[1]) for p in rm.params], ret, self.pool.string(rm.name),
                              flags, optional)

    def encode(self, value, rtype):
        from .library import encode_value
        return encode_value(self.lib, value, rtype, self.pool, for_param=True)

    def method_trait(self, rm):
        kind = {"method": tqb.TRAIT_METHOD, "getter": tqb.TRAIT_GETTER, "setter": tqb.TRAIT_SETTER}[rm.kind]
        attrs = 0
        if rm.decl.attrs.is_final:
            attrs |= tqb.ATTR_FINAL
        if rm.decl.attrs.is_override:
            attrs |= tqb.ATTR_OVERRIDE
        # The dispatch id field is read and ignored by the loader, which numbers
        # methods itself; 0 keeps the block independent of that numbering.
        return tqb.Trait.method_trait(self.qname(rm.trait_ns, rm.name), rm.index, kind, attrs,
                                      disp_id=0,
                                      metadata=self.metadata_indices(rm.decl.metadata))

    def field_trait(self, f, owner):
        rtype = self.lib.field_type(f)
        value_index, value_kind = 0, 0
        if f.value is not None:
            from .library import encode_value
            value_index, value_kind = encode_value(self.lib, f.value, rtype, self.pool, for_param=False)
            if value_index == 0:
                value_kind = 0  # undefined: no value, the untyped default
        return tqb.Trait.slot(self.qname(self.lib.field_ns(f, owner), f.name), self.type_name(rtype),
                              value_index, value_kind, const=f.is_const,
                              metadata=self.metadata_indices(f.metadata))

    # Whole block ----------------------------------------------------------------------

    def build(self):
        lib = self.lib
        for rm in lib.methods:
            index = self.block.add_method(self.method_info(rm))
            assert index == rm.index
        for rc in lib.classes:
            self.add_class(rc)
        for rs in lib.scripts:
            traits = []
            for rc in rs.classes:
                traits.append(tqb.Trait.class_trait(self.class_name(rc), rc.index,
                                                    metadata=self.metadata_indices(rc.decl.metadata)))
            for f in rs.fields:
                traits.append(self.field_trait(f, None))
            for rm in rs.functions:
                traits.append(self.method_trait(rm))
            self.block.add_script(tqb.ScriptInfo(rs.init.index, traits))
        for rm in lib.methods:
            if rm.role in ("body", "generated"):
                self.block.add_body(body_header(rm))
        # The names class initialisers store functions under are pool strings,
        # so that the generated install code names them by index.
        for rm in lib.methods:
            for _, name, _ in rm.installed_functions:
                self.pool.string(name)
        # Generated code names the TX3 namespace by its pool index
        # (kNamespace_TX3) whether or not a declaration uses it. Added last,
        # it moves no other entry.
        if "TX3" in lib.namespaces:
            self.pool.namespace(tqb.NS_NAMESPACE, lib.namespaces["TX3"][0])
        return self.block

    def add_class(self, rc):
        decl = rc.decl
        flags = tqb.INSTANCE_PROTECTED_NS
        if decl.is_interface:
            flags |= tqb.INSTANCE_INTERFACE
        if not decl.attrs.is_dynamic:
            flags |= tqb.INSTANCE_SEALED
        if decl.attrs.is_final:
            flags |= tqb.INSTANCE_FINAL
        inst = tqb.InstanceInfo(self.class_name(rc), self.class_name(rc.base) if rc.base else 0, flags,
                                protected_ns=self.namespace(rc.protected_ns),
                                interfaces=[self.class_name(i) for i in rc.interfaces],
                                iinit=rc.iinit.index)
        static = tqb.ClassInfo(rc.cinit.index)
        for member in decl.members:
            for rm in rc.instance_methods:
                if rm.decl is member:
                    inst.traits.append(self.method_trait(rm))
            for rm in rc.static_methods:
                if rm.decl is member:
                    static.traits.append(self.method_trait(rm))
            if member in rc.instance_fields:
                inst.traits.append(self.field_trait(member, rc))
            elif member in rc.static_fields:
                static.traits.append(self.field_trait(member, rc))
        self.block.add_class(inst, static)


def body_header(rm):
    """An empty body: the receiver and each parameter (and the rest array)
    take a local register; no stack, no scopes."""
    locals_ = 1 + len(rm.params) + (1 if rm.rest is not None or rm.needs_arguments else 0)
    return tqb.MethodBody(rm.index, max_stack=0, local_count=locals_, init_scope_depth=0, max_scope_depth=0)


def build_block(lib):
    return BlockBuilder(lib).build()
