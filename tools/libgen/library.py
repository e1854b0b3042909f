"""A parsed library, resolved: classes numbered, names bound to namespaces,
types resolved, every method given its block index and its role (native,
compiled body, abstract), and every class given its dispatch ids and slot
layout by the same rules the VM applies when it builds bindings.

Generator-only metadata (consumed here, never written to the block):
  [native(cls=..., instance=..., gc=..., classgc=..., methods="auto",
          construct=..., restricted=..., after=...)]   native class information
                                            (after: a member of the instance
                                            class every instance native calls
                                            once it has returned)
  [native("Cls::member")]                   the C++ member a native calls
  [API(n)]                                  API-version mark n (660..736)
  [StaticInit]                              the class initialiser has a C++ body
  [ScriptInit]                              a static method or a function
                                            without parameters that the
                                            script initialiser calls after it
                                            has created its classes
  [Arguments]                               the body uses its arguments object:
                                            its compiled form takes the
                                            receiver-first argument vector
  [CreatedAfter("Name")]                    the script initialiser creates this
                                            class right after class Name of the
                                            same script (its class number
                                            still follows declaration order)
  [Forward(coerce="Cls", method="m")]       on a function expression: a
  [Forward(convert="Cls", method="m")]      generated body that coerces (or
                                            converts, by calling the class) its
                                            receiver to Cls and calls the TX3
                                            method m (default: its own name)
                                            on it with its arguments
  [Shared("name")]                          on a method, constructor or
  [StaticInit(shared="name")]               function expression (on a class:
                                            its initialiser): its body is the
                                            C++ function name, shared by every
                                            method so marked, which takes the
                                            class number first and the
                                            receiver as their nearest common
                                            class; the method's own body is a
                                            generated call of it
  [Prototype] [Prototype("a", "b")]         on a function expression of a
  [OnClass] [OnClass("a")]                  class's `static { }`: the class
                                            initialiser stores it as a public
                                            property of the prototype (or of
                                            the class object) under its own
                                            name or under the names given, in
                                            order, one function for them all;
                                            the prototype's names are then
                                            hidden from enumeration. A class
                                            without [StaticInit] whose static
                                            functions are all so marked gets a
                                            generated initialiser that does it;
                                            a written one calls
                                            <Class>_installFunctions.

Function expressions (a block after a method's signature, `static { }` in a
class) become methods of the block without a trait: role 'body' (written in
C++ as <enclosing>_<name>) or 'generated' (forwarders), kind 'closure', an
untyped receiver. Their enclosing method needs an activation: the functions
are created in it and capture it.
"""

import math
import re
from dataclasses import dataclass, field
from typing import Dict, List, Optional

from . import tqb
from .cppnames import join, part
from .manifest import place_classes, reserved_scripts
from .model import ANY_TYPE, DeclError, FieldDecl, MethodDecl, TypeRef

GENERATOR_METADATA = ("native", "API", "StaticInit", "ScriptInit", "Arguments", "CreatedAfter", "Forward",
                      "Prototype", "OnClass", "Shared", "Field")

API_MARK_FIRST = 660
API_MARK_LAST = 736
API_MARK_CHAR_BASE = 0xE294

# Value types a class's instances may be (their values are atoms).
VALUE_INSTANCE_TYPES = ("double", "int32_t", "uint32_t", "bool")
CONSTRUCT_KINDS = ("override", "instance", "none", "native")

# Native representation of a declared type, by storage class. 'atom' covers
# untyped and Object; 'ref' any class reference.
MACHINE_TYPES = {"int": "int", "uint": "uint", "Number": "number", "Boolean": "boolean",
                 "String": "string", "Namespace": "namespace"}


@dataclass
class NsRef:
    """A namespace as the block names it: kind, URI and, for private
    namespaces, the owner that makes it distinct."""
    kind: int
    uri: str
    private_owner: Optional[str] = None


@dataclass
class ResolvedType:
    """A declared type after resolution. cls is None for '*' and 'void'."""
    text: str
    cls: Optional[object] = None  # ResolvedClass
    is_void: bool = False
    vector_of: Optional["ResolvedType"] = None

    def is_any(self):
        return self.cls is None and not self.is_void and self.vector_of is None

    def machine(self):
        """'atom', 'int', 'uint', 'number', 'boolean', 'string', 'namespace',
        'ref' or 'void'."""
        if self.is_void:
            return "void"
        if self.cls is None and self.vector_of is None:
            return "atom"
        if self.vector_of is not None:
            return "ref"
        if self.cls.builtin_name == "Object":
            return "atom"
        return MACHINE_TYPES.get(self.cls.builtin_name, "ref")


@dataclass
class ResolvedMethod:
    decl: Optional[MethodDecl]
    role: str  # 'native', 'body', 'abstract', 'generated'
    kind: str  # 'method', 'getter', 'setter', 'constructor', 'cinit', 'script-init'
    name: str
    owner: Optional[object]  # ResolvedClass, or None for package functions and scripts
    is_static: bool
    params: List[tuple] = field(default_factory=list)  # (name, ResolvedType, Value or None)
    rest: Optional[str] = None
    return_type: ResolvedType = None
    index: int = -1
    cpp_name: str = ""  # body function name, or the native's C++ member
    native_class: str = ""  # for natives: the C++ class whose member it calls
    script: object = None
    trait_ns: Optional[NsRef] = None
    disp_id: int = -1
    overrides: Optional["ResolvedMethod"] = None
    shares_native: bool = False
    needs_arguments: bool = False
    # Function expressions this method's body creates, and for one of them
    # the method that creates it.
    closures: List["ResolvedMethod"] = field(default_factory=list)
    enclosing: Optional["ResolvedMethod"] = None
    needs_activation: bool = False
    # For a generated forwarding closure: (mode 'coerce' or 'convert', the
    # ResolvedClass, the TX3 method's name).
    forward: Optional[tuple] = None
    # For a method whose body is a shared C++ function: its name.
    shared: Optional[str] = None
    # For an accessor generated over a slot of its class ([Field("m_x")]):
    # the slot's name.
    slot_field: Optional[str] = None
    # (where, name, closure) of the declared functions its body stores.
    installed_functions: list = field(default_factory=list)

    def optional_count(self):
        return sum(1 for p in self.params if p[2] is not None)

    def where(self):
        if self.enclosing is not None:
            return "%s/%s" % (self.enclosing.where(), self.name)
        if self.owner is not None:
            return "%s.%s" % (self.owner.decl.dotted(), self.name)
        return self.name


@dataclass
class Slot:
    name: str
    ns: NsRef
    type: ResolvedType
    index: int  # slot index in the class's bindings (inherited slots first)
    storage: str  # 'atom', 'string', 'namespace', 'ref', 'int', 'uint', 'boolean', 'number'
    offset: int = -1  # byte offset inside the own slot area
    decl: Optional[FieldDecl] = None


# Compared by identity: a class is one record however often it is listed, and
# comparing two by their fields walks every member (a library of thousands of
# art classes spent minutes in list lookups so).
@dataclass(eq=False)
class ResolvedClass:
    decl: object
    index: int
    ns: NsRef
    base: Optional["ResolvedClass"]
    interfaces: List["ResolvedClass"]
    native: Optional[dict]
    builtin_name: str  # the name for builtin-type questions ('' when not top-level)
    cpp_name: str = ""  # the class's name in generated C++ identifiers
    iinit: ResolvedMethod = None
    cinit: ResolvedMethod = None
    instance_methods: List[ResolvedMethod] = field(default_factory=list)
    static_methods: List[ResolvedMethod] = field(default_factory=list)
    instance_fields: List[FieldDecl] = field(default_factory=list)
    static_fields: List[FieldDecl] = field(default_factory=list)
    private_ns: NsRef = None
    protected_ns: NsRef = None
    # Bindings, computed by compute_bindings.
    method_count: int = 0
    slot_count: int = 0
    dispatch: Dict[tuple, int] = field(default_factory=dict)  # (name, ns key, kind) -> id
    methods_by_id: Dict[int, object] = field(default_factory=dict)
    static_dispatch: Dict[tuple, int] = field(default_factory=dict)
    slots: List[Slot] = field(default_factory=list)  # own slots, declaration order
    own_area_size: int = 0
    static_method_count: int = 0
    static_slots: List[Slot] = field(default_factory=list)
    static_area_size: int = 0

    @property
    def name(self):
        return self.decl.name

    def is_interface(self):
        return self.decl.is_interface

    def ancestors(self):
        c = self.base
        while c is not None:
            yield c
            c = c.base

    def instance_cpp_type(self):
        """The C++ type of this class's instances as bodies receive them."""
        for c in [self] + list(self.ancestors()):
            if c.native and c.native.get("instance"):
                inst = c.native["instance"]
                if inst in ("String", "Namespace"):
                    return inst + "*"
                if inst in VALUE_INSTANCE_TYPES:
                    return inst
                return inst + "*"
        if self.base is None and not self.is_interface():
            # The root class's methods serve every value, primitives
            # included (they reach them through their types' VTables).
            return "Atom"
        return "ScriptObject*"

    def owned_native_instance(self):
        """The native instance class whose native part holds this class's own
        slots (as member m_slots): the one the class declares, when it is an
        object class its base does not already use. A class that shares its
        base's native instance class keeps its slots after that storage."""
        inst = self.native.get("instance") if self.native else None
        if not inst or inst in VALUE_INSTANCE_TYPES or inst in ("String", "Namespace"):
            return None
        for c in self.ancestors():
            if c.native and c.native.get("instance") == inst:
                return None
        return inst

    def class_cpp_type(self):
        if self.native and self.native.get("cls"):
            return self.native["cls"] + "*"
        return "ClassClosure*"


@dataclass
class ResolvedScript:
    decl: object
    index: int  # position in the block's script table
    init: ResolvedMethod = None
    classes: List[ResolvedClass] = field(default_factory=list)
    functions: List[ResolvedMethod] = field(default_factory=list)
    fields: List[FieldDecl] = field(default_factory=list)
    script_init_calls: List[ResolvedMethod] = field(default_factory=list)
    creation_order: List[ResolvedClass] = field(default_factory=list)  # classes as the initialiser makes them


def _inherits_from(c, target):
    """True when target is c or one of c's base classes or interfaces."""
    pending, seen = [c], set()
    while pending:
        t = pending.pop()
        if t is target:
            return True
        if id(t) in seen:
            continue
        seen.add(id(t))
        pending.extend(([t.base] if t.base is not None else []) + list(t.interfaces))
    return False


def ns_key(ns):
    return (ns.kind, ns.uri, ns.private_owner)


def api_mark_char(mark, loc):
    try:
        n = int(mark)
    except (TypeError, ValueError):
        raise DeclError(loc, "API mark %r is not a number" % (mark,))
    if not API_MARK_FIRST <= n <= API_MARK_LAST:
        raise DeclError(loc, "API mark %d is outside %d..%d" % (n, API_MARK_FIRST, API_MARK_LAST))
    return chr(API_MARK_CHAR_BASE + n - API_MARK_FIRST)


def _api_mark(metadata):
    for m in metadata:
        if m.name == "API":
            values = m.positional()
            if len(values) != 1:
                raise DeclError(m.loc, "API takes one version number")
            return api_mark_char(values[0], m.loc)
    return ""


def _check_metadata(metadata):
    for m in metadata:
        if m.name == "StaticInit" and m.items and [k for k, _ in m.items] != ["shared"]:
            raise DeclError(m.loc, "StaticInit takes nothing or shared=\"name\"")
        if m.name in ("ScriptInit", "Arguments") and m.items:
            raise DeclError(m.loc, "%s takes no arguments" % m.name)


def _type_key(rtype):
    if rtype is None:
        return None
    return (rtype.machine(), id(rtype.cls), id(rtype.vector_of) if rtype.vector_of is not None else None)


def shared_name(md):
    """The C++ function a [Shared("name")] or [StaticInit(shared="name")]
    names, checked to be a plain identifier."""
    values = md.positional() if md.name == "Shared" else [md.get("shared")]
    if len(values) != 1 or len(md.items) != 1 or not re.fullmatch(r"[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)*", values[0]):
        raise DeclError(md.loc, "%s names one C++ function (letters, digits, single underscores)" % md.name)
    return values[0]


def cpp_identifier(text):
    return part(text)


class Library:
    """Resolves the scripts of one library. `imports` are libraries whose
    classes and namespaces this one may name (the builtin library, for the
    others)."""

    def __init__(self, name, scripts, imports=(), manifest=None):
        if not scripts:
            raise DeclError(None, "a library needs at least one declaration file")
        self.name = name
        self.imports = list(imports)
        # With a class manifest, classes take its numbers, and a script of
        # reserved classes fills the numbers nothing declares.
        self.manifest = manifest
        self._reserved = reserved_scripts(manifest) if manifest else []
        # The first file is the entry script; the loader runs the block's last
        # script as the entry, so it is written last.
        self.script_decls = self._reserved + list(scripts[1:]) + [scripts[0]]
        self.classes: List[ResolvedClass] = []
        self.scripts: List[ResolvedScript] = []
        self.methods: List[ResolvedMethod] = []
        self.namespaces = {}
        self._types = {}
        self._ambiguous = set()
        self._collect()
        self._resolve_classes()
        self._name_classes()
        self._all_closures = []
        self._resolve_members()
        for rm in self._all_closures:
            if rm.role == "generated" and not rm.shared:
                rm.forward = self._forward(rm.decl.find_metadata("Forward"), rm.decl)
        self._check_fields_are_declared_once()
        for c in self.classes:
            for rm in c.instance_methods:
                if rm.slot_field is not None and not any(f.name == rm.slot_field for f in c.instance_fields):
                    raise DeclError(rm.decl.loc, "%s declares no instance field %s" % (c.decl.dotted(), rm.slot_field))
        self._number_methods()
        self.shared_bodies = self._group_shared()
        self.written_shared = set()  # set by the scan of the sources
        for c in self.classes:
            compute_instance_bindings(c, self.field_type)
        class_base = self._types.get("Class")
        for c in self.classes:
            compute_class_bindings(c, self.field_type, class_base)
        self._check_cpp_names()

    # Collection ----------------------------------------------------------------

    def _collect(self):
        for lib in self.imports:
            self.namespaces.update(lib.namespaces)
            for key, c in lib._types.items():
                if not key.startswith("."):
                    self._types.setdefault(key, c)
        for s in self.script_decls:
            for ns in s.namespaces:
                if ns.name in self.namespaces and self.namespaces[ns.name][1] is not ns:
                    raise DeclError(ns.loc, "namespace %s is declared twice" % ns.name)
                self.namespaces[ns.name] = (ns.uri, ns)
        # Class index order is declaration order across the files as given
        # (entry file first), independent of the script order in the block.
        order = [self.script_decls[-1]] + self.script_decls[:-1]
        self._class_decls = [c for s in order if s not in self._reserved for c in s.classes]
        if self.manifest:
            reserved = [c for s in self._reserved for c in s.classes]
            self._class_decls = place_classes(self.manifest, self._class_decls, reserved)

    def _resolve_classes(self):
        seen = {}
        for index, decl in enumerate(self._class_decls):
            q = decl.dotted()
            if q in seen:
                raise DeclError(decl.loc, "class %s is declared twice (first at %s)" % (q, seen[q].loc))
            seen[q] = decl
            _check_metadata(decl.metadata)
            native = self._native_info(decl)
            access = decl.attrs.access
            mark = _api_mark(decl.metadata)
            if access == "public":
                ns = NsRef(tqb.NS_PACKAGE, decl.package + mark)
            elif access == "internal":
                ns = NsRef(tqb.NS_PACKAGE_INTERNAL, decl.package + mark)
            elif access == "private":
                ns = NsRef(tqb.NS_PRIVATE, self.name, private_owner=self.name)
            else:
                raise DeclError(decl.loc, "a class is public, internal or private, not %s" % access)
            builtin_name = decl.name if not decl.package or decl.package == "__TX3__.vec" else ""
            rc = ResolvedClass(decl, index, ns, None, [], native, builtin_name)
            rc.private_ns = NsRef(tqb.NS_PRIVATE, decl.qualified(), private_owner=decl.qualified())
            rc.protected_ns = NsRef(tqb.NS_PROTECTED, decl.qualified())
            self.classes.append(rc)
            # Only names declared before a class are visible to it (the loader
            # resolves a base or interface through what it has parsed so far).
            self._types[decl.dotted()] = rc
            if decl.name in self._types and self._types[decl.name] is not rc:
                self._ambiguous.add(decl.name)
            self._types.setdefault(decl.name, rc)
            self._types["." + decl.dotted()] = rc
            self._link_supertypes(rc)

    def _name_classes(self):
        """The C++ name of each class: its own name, or its package and name
        when another class of the library, or of a library it is generated
        over, has the same name (bodies of both link into one program)."""
        counts = {}
        for c in self.classes:
            counts[c.decl.name] = counts.get(c.decl.name, 0) + 1
        for c in self._imported_classes():
            if c.decl.name in counts:
                counts[c.decl.name] += 1
        for c in self.classes:
            name = c.decl.name if counts[c.decl.name] == 1 else c.decl.dotted()
            c.cpp_name = cpp_identifier(name)

    def _native_info(self, decl):
        md = decl.find_metadata("native")
        if md is None:
            return None
        if md.positional():
            raise DeclError(md.loc, "a class's native metadata takes key=value pairs")
        info = dict(md.items)
        known = {"cls", "instance", "gc", "classgc", "methods", "construct", "restricted", "after"}
        for key in info:
            if key not in known:
                raise DeclError(md.loc, "unknown native key %r" % key)
        if "cls" not in info:
            raise DeclError(md.loc, "native metadata needs cls")
        if info.get("methods", "auto") != "auto":
            raise DeclError(md.loc, "only methods=\"auto\" is supported")
        if "construct" in info and info["construct"] not in CONSTRUCT_KINDS:
            raise DeclError(md.loc, "construct must be one of %s" % ", ".join(CONSTRUCT_KINDS))
        for key in ("gc", "classgc"):
            if key in info and info[key] != "exact":
                raise DeclError(md.loc, "%s can only be \"exact\"" % key)
        if "restricted" in info and info["restricted"] not in ("true", "false"):
            raise DeclError(md.loc, "restricted is true or false")
        for key in ("cls", "instance"):
            if key in info and not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", info[key]):
                raise DeclError(md.loc, "%s must be a C++ class name" % key)
        if "after" in info:
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", info["after"]):
                raise DeclError(md.loc, "after must be a C++ member name")
            if not info.get("instance"):
                raise DeclError(md.loc, "after needs an instance class")
        return info

    def _link_supertypes(self, rc):
        decl = rc.decl
        if decl.is_interface:
            if decl.attrs.is_dynamic or decl.attrs.is_final:
                raise DeclError(decl.loc, "an interface is neither dynamic nor final")
        elif decl.extends is not None:
            base = self.lookup_class(decl.extends)
            if base.is_interface():
                raise DeclError(decl.extends.loc, "%s cannot extend interface %s" % (decl.name, base.name))
            if base.decl.attrs.is_final:
                raise DeclError(decl.extends.loc, "%s cannot extend final class %s" % (decl.name, base.name))
            rc.base = base
        elif not (decl.name == "Object" and decl.package == ""):
            rc.base = self.lookup_class(TypeRef("Object", loc=decl.loc))
        for t in decl.implements:
            iface = self.lookup_class(t)
            if not iface.is_interface():
                raise DeclError(t.loc, "%s is not an interface" % iface.name)
            rc.interfaces.append(iface)
        # A type is visible from its own declaration on, so a class can name
        # itself as a supertype; the loader refuses any cycle, and walks of
        # the ancestors would never end.
        supertypes = [(rc.base, decl.extends)] + list(zip(rc.interfaces, decl.implements))
        for supertype, typeref in supertypes:
            if supertype is not None and _inherits_from(supertype, rc):
                raise DeclError((typeref or decl).loc,
                                "%s inherits from itself through %s" % (decl.name, supertype.name))

    def _check_ambiguous(self, typeref):
        if typeref.name in self._ambiguous:
            raise DeclError(typeref.loc, "%s names classes of several packages; write its package" % typeref.name)

    def lookup_class(self, typeref):
        self._check_ambiguous(typeref)
        found = self._types.get(typeref.name)
        if found is None:
            raise DeclError(typeref.loc, "unknown type %s (a type must be declared before it is used)"
                            % typeref.name)
        return found

    def resolve_type(self, typeref, allow_void=False):
        if typeref.is_any():
            return ResolvedType("*")
        if typeref.name == "void":
            if not allow_void:
                raise DeclError(typeref.loc, "void is only a result type")
            return ResolvedType("void", is_void=True)
        if typeref.args:
            if typeref.name not in ("Vector", "__TX3__.vec.Vector") or len(typeref.args) != 1:
                raise DeclError(typeref.loc, "only Vector takes a type argument")
            base = self.lookup_class(TypeRef("Vector", loc=typeref.loc))
            arg = self.resolve_type(typeref.args[0])
            return ResolvedType(typeref.text(), cls=base, vector_of=arg)
        return ResolvedType(typeref.text(), cls=self.lookup_class_any(typeref))

    def lookup_class_any(self, typeref):
        # Signatures may name any class of the library, declared before or after.
        self._check_ambiguous(typeref)
        found = self._types.get(typeref.name)
        if found is None:
            matches = [c for c in self._later_classes() if typeref.name in (c.name, c.dotted())]
            if len(matches) > 1:
                raise DeclError(typeref.loc, "%s names classes of several packages; write its package"
                                % typeref.name)
            if matches:
                return self._resolved_later(matches[0])
            raise DeclError(typeref.loc, "unknown type %s" % typeref.name)
        return found

    def _later_classes(self):
        return self._class_decls

    def _resolved_later(self, decl):
        for c in self.classes:
            if c.decl is decl:
                return c
        raise AssertionError("signatures are resolved after every class")

    # Members ----------------------------------------------------------------------

    def member_ns(self, attrs, metadata, owner, package, loc, is_static=False):
        mark = _api_mark(metadata)
        if owner is not None and owner.is_interface():
            if attrs.access_given:
                raise DeclError(loc, "interface members take no access attribute")
            return NsRef(tqb.NS_NAMESPACE, owner.decl.qualified() + mark)
        access = attrs.access if attrs.access_given else "internal"
        if access == "public":
            return NsRef(tqb.NS_PACKAGE, (package if owner is None else "") + mark)
        if access == "internal":
            pkg = package if owner is None else owner.decl.package
            return NsRef(tqb.NS_PACKAGE_INTERNAL, pkg + mark)
        if access == "private":
            if mark:
                raise DeclError(loc, "a private member carries no API mark")
            if owner is None:
                return NsRef(tqb.NS_PRIVATE, self.name, private_owner=self.name)
            return owner.private_ns
        if access == "protected":
            if owner is None:
                raise DeclError(loc, "only class members can be protected")
            kind = tqb.NS_STATIC_PROTECTED if is_static else tqb.NS_PROTECTED
            return NsRef(kind, owner.decl.qualified())
        if access not in self.namespaces:
            raise DeclError(loc, "unknown namespace %s" % access)
        return NsRef(tqb.NS_NAMESPACE, self.namespaces[access][0] + mark)

    def _method(self, decl, owner, package, script):
        _check_metadata(decl.metadata)
        a = decl.attrs
        if a.is_dynamic:
            raise DeclError(decl.loc, "a method is not dynamic")
        is_iface = owner is not None and owner.is_interface()
        if decl.kind == "constructor":
            if a.is_static or a.is_native or a.is_override or a.is_final:
                raise DeclError(decl.loc, "a constructor is neither static, native, override nor final")
            if is_iface:
                raise DeclError(decl.loc, "an interface has no constructor")
        if owner is None and (a.is_static or a.is_override or a.is_final):
            raise DeclError(decl.loc, "a package-level function is neither static, override nor final")
        if a.is_static and a.is_override:
            raise DeclError(decl.loc, "a static method cannot override")
        if is_iface and (a.is_native or a.is_static or a.is_final or a.is_override):
            raise DeclError(decl.loc, "interface methods are plain signatures")
        if decl.kind == "getter" and (decl.params or decl.rest):
            raise DeclError(decl.loc, "a getter takes no parameters")
        if decl.kind == "setter":
            if len(decl.params) != 1 or decl.rest or decl.params[0].default is not None:
                raise DeclError(decl.loc, "a setter takes exactly one parameter")
            if decl.return_type.name != "void":
                raise DeclError(decl.loc, "a setter returns void")
        if decl.has_metadata("ScriptInit") and not ((a.is_static or owner is None) and decl.kind == "method"
                                                     and not decl.params and not decl.rest):
            raise DeclError(decl.loc, "ScriptInit marks a static method or a function without parameters")
        if decl.has_metadata("Arguments") and (a.is_native or is_iface or decl.rest):
            raise DeclError(decl.loc, "Arguments marks a method with a body and no rest parameter")
        params = []
        for p in decl.params:
            ptype = self.resolve_type(p.type)
            if p.default is not None:
                encode_value(self, p.default, ptype, tqb.ConstantPool(), for_param=True)
            params.append((p.name, ptype, p.default))
        role = "native" if a.is_native else ("abstract" if is_iface else "body")
        explicit = None
        for m in decl.metadata:
            if m.name == "native":
                if not a.is_native:
                    raise DeclError(m.loc, "native metadata on a method that is not native")
                values = m.positional()
                if len(values) != 1 or m.items[0][0] is not None or "::" not in values[0]:
                    raise DeclError(m.loc, "a native method's metadata names its C++ member: native(\"Cls::member\")")
                explicit = values[0]
        rm = ResolvedMethod(decl, role, decl.kind, decl.name, owner, a.is_static, params, decl.rest,
                            self.resolve_type(decl.return_type, allow_void=True), script=script)
        rm.needs_arguments = decl.has_metadata("Arguments")
        rm.trait_ns = None if decl.kind == "constructor" else \
            self.member_ns(a, decl.metadata, owner, package, decl.loc, a.is_static)
        if role == "native":
            rm.native_class, rm.cpp_name = self._native_target(rm, owner, explicit)
            rm.shares_native = explicit is not None
        self._mark_shared(rm, decl.find_metadata("Shared"))
        self._mark_field(rm, decl.find_metadata("Field"))
        return rm

    def _mark_field(self, rm, md):
        """[Field("m_x")] on an instance getter or setter: its body reads or
        writes that slot of its own class, with no check and no event."""
        if md is None:
            return
        values = md.positional()
        if rm.role != "body" or rm.owner is None or rm.is_static or rm.kind not in ("getter", "setter") \
                or rm.shared:
            raise DeclError(md.loc, "Field marks an instance getter or setter that has a body")
        if len(values) != 1 or len(md.items) != 1:
            raise DeclError(md.loc, 'Field names one slot of its class: Field("m_name")')
        rm.role = "generated"
        rm.slot_field = values[0]

    def _mark_shared(self, rm, md):
        if md is None:
            return
        if rm.role != "body" or rm.owner is None:
            raise DeclError(md.loc, "Shared marks a method of a class that has a body")
        rm.role = "generated"
        rm.shared = shared_name(md)

    def _closures(self, enclosing, decls, owner, script, allow_generated_enclosing=False):
        """Resolves the function expressions enclosing's body creates."""
        if decls is None:
            return
        if enclosing.role != "body" and not allow_generated_enclosing:
            loc = enclosing.decl.loc if enclosing.decl else None
            raise DeclError(loc, "%s creates functions, so it needs a body written in C++" % enclosing.where())
        seen = set()
        for d in decls:
            _check_metadata(d.metadata)
            for m in d.metadata:
                if m.name in ("native", "API", "StaticInit", "ScriptInit", "CreatedAfter"):
                    raise DeclError(m.loc, "%s does not apply to a function expression" % m.name)
                if m.name in ("Prototype", "OnClass") and (owner is None or not enclosing.is_static):
                    raise DeclError(m.loc, "%s marks a function of a class's static block or static method"
                                    % m.name)
            if d.name in seen:
                raise DeclError(d.loc, "%s creates two functions named %s" % (enclosing.where(), d.name))
            seen.add(d.name)
            if d.has_metadata("Arguments") and d.rest:
                raise DeclError(d.loc, "Arguments marks a method with a body and no rest parameter")
            params = []
            for p in d.params:
                ptype = self.resolve_type(p.type)
                if p.default is not None:
                    encode_value(self, p.default, ptype, tqb.ConstantPool(), for_param=True)
                params.append((p.name, ptype, p.default))
            rm = ResolvedMethod(d, "body", "closure", d.name, owner, False, params, d.rest,
                                self.resolve_type(d.return_type, allow_void=True), script=script)
            rm.needs_arguments = d.has_metadata("Arguments")
            rm.enclosing = enclosing
            if d.has_metadata("Forward"):
                if d.has_metadata("Shared"):
                    raise DeclError(d.loc, "a function is either Forward or Shared")
                rm.role = "generated"  # its target is resolved once every class has its methods
            elif owner is not None:
                self._mark_shared(rm, d.find_metadata("Shared"))
            enclosing.closures.append(rm)
            self._all_closures.append(rm)
        enclosing.needs_activation = bool(enclosing.closures)

    def _installed_functions(self, enclosing):
        """(where, name, closure) of each function the method (a class
        initialiser, or a static method of the class) stores, in order:
        where is "prototype" or "class"."""
        out = []
        for rm in enclosing.closures:
            for key, where in (("Prototype", "prototype"), ("OnClass", "class")):
                md = rm.decl.find_metadata(key)
                if md is None:
                    continue
                if [k for k, _ in md.items if k is not None]:
                    raise DeclError(md.loc, "%s takes the names to store the function under" % key)
                names = md.positional() or [rm.name]
                if len(set(names)) != len(names):
                    raise DeclError(md.loc, "%s names a property twice" % key)
                out.extend((where, n, rm) for n in names)
        stored = {}
        for where, n, rm in out:
            if (where, n) in stored:
                raise DeclError(rm.decl.loc, "%s and %s are both stored as %s.%s"
                                % (stored[(where, n)].where(), rm.where(), where, n))
            stored[(where, n)] = rm
        return out

    def _forward(self, md, decl):
        info = dict(md.items)
        if md.positional() or set(info) - {"coerce", "convert", "method"} or \
                len({"coerce", "convert"} & set(info)) != 1:
            raise DeclError(md.loc, "Forward takes coerce=\"Class\" or convert=\"Class\", and method=\"name\"")
        mode = "coerce" if "coerce" in info else "convert"
        target = self.lookup_class_any(TypeRef(info[mode], loc=md.loc))
        if target.is_interface():
            raise DeclError(md.loc, "Forward names a class, not interface %s" % target.name)
        if decl.has_metadata("Arguments"):
            raise DeclError(md.loc, "a forwarding function passes its own arguments on; it takes no Arguments")
        method = info.get("method", decl.name)
        # The generated body names the method in the TX3 namespace; it must
        # exist on the target's instances (which also puts its name in the pool).
        if "TX3" not in self.namespaces:
            raise DeclError(md.loc, "Forward calls a TX3 method, and no TX3 namespace is declared")
        uri = self.namespaces["TX3"][0]
        found = any(m.name == method and m.kind == "method" and m.trait_ns is not None
                    and m.trait_ns.kind == tqb.NS_NAMESPACE and m.trait_ns.uri == uri
                    for c in [target] + list(target.ancestors()) for m in c.instance_methods)
        if not found:
            raise DeclError(md.loc, "Forward: %s has no TX3 method %s" % (target.name, method))
        return (mode, target, method)

    def _native_target(self, rm, owner, explicit):
        if explicit:
            cls, member = explicit.split("::", 1)
            return cls, member
        if owner is None:
            return "Toplevel", native_member_name(rm)
        info = owner.native
        if info is None:
            raise DeclError(rm.decl.loc, "native method %s in class %s, which has no native metadata"
                            % (rm.name, owner.name))
        if rm.is_static:
            return info["cls"], native_member_name(rm)
        inst = info.get("instance")
        if not inst:
            raise DeclError(rm.decl.loc, "native instance method %s needs an instance class in %s's "
                            "native metadata" % (rm.name, owner.name))
        return (info["cls"] if inst in VALUE_INSTANCE_TYPES else inst), native_member_name(rm)

    def _resolve_members(self):
        by_decl = {id(c.decl): c for c in self.classes}
        for sindex, sdecl in enumerate(self.script_decls):
            rs = ResolvedScript(sdecl, sindex)
            self.scripts.append(rs)
            rs.classes = [by_decl[id(c)] for c in sdecl.classes]
            for member in sdecl.members:
                if isinstance(member, MethodDecl):
                    if member.kind != "method":
                        raise DeclError(member.loc, "package-level accessors are not supported")
                    rm = self._method(member, None, member.package, rs)
                    self._closures(rm, member.closures, None, rs)
                    rs.functions.append(rm)
                    if member.has_metadata("ScriptInit"):
                        rs.script_init_calls.append(rm)
                else:
                    self._check_field(member, None)
                    rs.fields.append(member)
            rs.init = ResolvedMethod(None, "generated", "script-init", "%s$init" % sdecl.name, None, False,
                                     [], None, ResolvedType("*"), script=rs)
        for c in self.classes:
            rs = next(s for s in self.scripts if c in s.classes)
            ctor = c.decl.constructor()
            if ctor is not None:
                c.iinit = self._method(ctor, c, c.decl.package, rs)
            else:
                role = "abstract" if c.is_interface() else "generated"
                c.iinit = ResolvedMethod(None, role, "constructor", c.name, c, False, [], None,
                                         ResolvedType("void", is_void=True), script=rs)
            # A static block's functions are created by a written initialiser,
            # or by a generated one when each is declared where it is stored.
            closures = c.decl.static_closures
            installed_only = closures is not None and all(
                d.has_metadata("Prototype") or d.has_metadata("OnClass") for d in closures)
            static_init = c.decl.find_metadata("StaticInit") is not None or \
                (closures is not None and not installed_only)
            c.cinit = ResolvedMethod(None, "body" if static_init else "generated", "cinit",
                                     c.name + "$cinit", c, True, [], None, ResolvedType("*"), script=rs)
            md = c.decl.find_metadata("StaticInit")
            if md is not None and md.items:
                c.cinit.role = "generated"
                c.cinit.shared = shared_name(md)
            if closures is not None and c.is_interface():
                raise DeclError(c.decl.loc, "interface %s has no class initialiser" % c.name)
            self._closures(c.cinit, closures, c, rs, allow_generated_enclosing=not static_init)
            c.cinit.installed_functions = self._installed_functions(c.cinit)
            for m in c.decl.members:
                if isinstance(m, MethodDecl):
                    if m.kind == "constructor":
                        if m is not ctor:
                            raise DeclError(m.loc, "class %s has two constructors" % c.name)
                        continue
                    rm = self._method(m, c, c.decl.package, rs)
                    self._closures(rm, m.closures, c, rs)
                    rm.installed_functions = self._installed_functions(rm)
                    (c.static_methods if rm.is_static else c.instance_methods).append(rm)
                    if m.has_metadata("ScriptInit"):
                        rs.script_init_calls.append(rm)
                else:
                    if c.is_interface():
                        raise DeclError(m.loc, "%s can only contain methods" % c.name)
                    inst = c.native.get("instance") if c.native else None
                    if not m.attrs.is_static and inst in VALUE_INSTANCE_TYPES + ("String", "Namespace"):
                        raise DeclError(m.loc, "instances of %s are %s values and hold no variables"
                                        % (c.name, inst))
                    self._check_field(m, c)
                    (c.static_fields if m.attrs.is_static else c.instance_fields).append(m)

    def _check_field(self, f, owner):
        a = f.attrs
        _check_metadata(f.metadata)
        if a.is_native or a.is_override or a.is_final or a.is_dynamic:
            raise DeclError(f.loc, "a variable is not native, override, final or dynamic")
        if owner is None and a.is_static:
            raise DeclError(f.loc, "a package-level variable is not static")
        ftype = self.resolve_type(f.type)
        if f.value is not None:
            encode_value(self, f.value, ftype, tqb.ConstantPool(), for_param=False)

    def field_type(self, f):
        return self.resolve_type(f.type)

    def _imported_classes(self):
        for lib in self.imports:
            yield from lib.classes

    def field_ns(self, f, owner):
        return self.member_ns(f.attrs, f.metadata, owner, f.package, f.loc, f.attrs.is_static)

    def _check_fields_are_declared_once(self):
        """A var or const takes its name in its traits (a class's instances,
        the class, or a script) alone: the loader refuses a second trait of
        the same name, whether a field or a method."""
        sides = []
        for c in self.classes:
            sides.append((c.instance_fields, c.instance_methods, c))
            sides.append((c.static_fields, c.static_methods, c))
        for rs in self.scripts:
            sides.append((rs.fields, rs.functions, None))
        for fields, methods, owner in sides:
            taken = {(rm.name, ns_key(rm.trait_ns)): rm.decl.loc for rm in methods if rm.trait_ns is not None}
            for f in fields:
                key = (f.name, ns_key(self.field_ns(f, owner)))
                if key in taken:
                    where = "%s.%s" % (owner.decl.dotted(), f.name) if owner is not None else f.name
                    first, second = sorted([taken[key], f.loc], key=lambda loc: (loc.path, loc.line, loc.col))
                    raise DeclError(second, "%s is declared twice (first at %s)" % (where, first))
                taken[key] = f.loc

    # Method numbering -------------------------------------------------------------------

    def _number_methods(self):
        """Block method order: per class, its constructor, its class
        initialiser, then its methods in declaration order; then per script,
        its functions and its initialiser."""
        for c in self.classes:
            ordered = [c.iinit, c.cinit]
            ordered += [rm for m in c.decl.members for rm in c.instance_methods + c.static_methods
                        if rm.decl is m]
            for rm in ordered:
                self._add_method(rm)
        for s in self.scripts:
            for rm in s.functions + [s.init]:
                self._add_method(rm)
        self._order_class_creation()
        for rm in self.methods:
            if rm.role in ("body", "generated"):
                rm.cpp_name = body_name(rm)

    def _add_method(self, rm):
        # A method's function expressions follow it.
        rm.index = len(self.methods)
        self.methods.append(rm)
        for closure in rm.closures:
            self._add_method(closure)

    def _order_class_creation(self):
        """Each script's creation order: declaration order, except that a
        class marked CreatedAfter("Name") moves to just after class Name."""
        for rs in self.scripts:
            order = list(rs.classes)
            for rc in rs.classes:
                md = rc.decl.find_metadata("CreatedAfter")
                if md is None:
                    continue
                values = md.positional()
                if len(values) != 1 or len(md.items) != 1:
                    raise DeclError(md.loc, "CreatedAfter names one class")
                after = [c for c in order if values[0] in (c.decl.name, c.decl.dotted()) and c is not rc]
                if len(after) != 1:
                    raise DeclError(md.loc, "CreatedAfter: no class %s in the script of %s" % (values[0], rc.name))
                if rc.base is not None and rc.base in rs.classes and \
                        rs.classes.index(rc.base) > rs.classes.index(after[0]):
                    raise DeclError(md.loc, "%s would be created before its base %s" % (rc.name, rc.base.name))
                order.remove(rc)
                order.insert(order.index(after[0]) + 1, rc)
            rs.creation_order = order

    def _group_shared(self):
        """name -> the methods whose body is that shared C++ function, in
        method order; they must agree on everything but their receiver."""
        groups = {}
        for rm in self.methods:
            if rm.shared:
                groups.setdefault(rm.shared, []).append(rm)
        for name, users in groups.items():
            first = users[0]
            for rm in users[1:]:
                if (rm.kind == "cinit") != (first.kind == "cinit") or rm.is_static != first.is_static or \
                        [_type_key(t) for _, t, _ in rm.params] != [_type_key(t) for _, t, _ in first.params] or \
                        _type_key(rm.return_type) != _type_key(first.return_type) or \
                        (rm.rest is None) != (first.rest is None) or rm.needs_arguments != first.needs_arguments:
                    loc = rm.decl.loc if rm.decl else None
                    raise DeclError(loc, "%s and %s share body %s but their signatures differ"
                                    % (first.where(), rm.where(), name))
            for m in self.methods:
                if m.role in ("body", "generated") and m.cpp_name == name:
                    raise DeclError(None, "shared body %s has the name of %s's body" % (name, m.where()))
        return groups

    def _check_cpp_names(self):
        seen = {}
        for rm in self.methods:
            if rm.role in ("body", "generated"):
                key = rm.cpp_name
            elif rm.role == "native":
                if rm.shares_native:
                    continue  # named on purpose: one native serves several methods
                key = "%s::%s/%s" % (rm.native_class, rm.cpp_name, "static" if rm.is_static else "instance")
            else:
                continue
            if key in seen:
                other = seen[key]
                loc = rm.decl.loc if rm.decl else None
                raise DeclError(loc, "%s and %s map to the same C++ name %s"
                                % (other.where(), rm.where(), key.split("/")[0]))
            seen[key] = rm

    # Queries ----------------------------------------------------------------------------

    def class_by_name(self, dotted):
        for c in self.classes:
            if c.decl.dotted() == dotted:
                return c
        raise KeyError(dotted)

    def native_methods(self):
        return [m for m in self.methods if m.role == "native"]

    def body_methods(self):
        return [m for m in self.methods if m.role == "body"]


def native_member_name(rm):
    if rm.kind == "getter":
        return "get" + rm.name[:1].upper() + rm.name[1:]
    if rm.kind == "setter":
        return "set" + rm.name[:1].upper() + rm.name[1:]
    return rm.name


def body_name(rm):
    """The C++ function that holds a method's body: Class_method, with get_
    and set_ for accessors, Class_construct, Class_cinit; package functions
    and script initialisers are named after their script's file."""
    if rm.kind == "script-init":
        return join(cpp_identifier(rm.script.decl.name), "scriptInit")
    if rm.kind == "closure":
        return join(body_name(rm.enclosing), part(rm.name))
    if rm.owner is None:
        return join(cpp_identifier(rm.script.decl.name), part(rm.name))
    cls = rm.owner.cpp_name
    if rm.kind == "constructor":
        return join(cls, "construct")
    if rm.kind == "cinit":
        return join(cls, "cinit")
    if rm.kind == "getter":
        return join(cls, "get", part(rm.name))
    if rm.kind == "setter":
        return join(cls, "set", part(rm.name))
    return join(cls, part(rm.name))


# Constant values ----------------------------------------------------------------------


def _type_name(rtype):
    if rtype.is_any():
        return "*"
    if rtype.vector_of is not None:
        return "Vector"
    return rtype.cls.builtin_name or "<class>"


def encode_value(lib, value, rtype, pool, for_param):
    """(value index, constant kind) of a constant for a slot or parameter of
    type rtype, interned in pool. Refuses values the loader would refuse for
    the type."""
    t = _type_name(rtype)
    loc = value.loc
    any_like = t in ("*", "Object")
    if value.kind == "number":
        v = value.value
        if t == "int":
            if not _integral_in(v, -(1 << 31), (1 << 31) - 1):
                raise DeclError(loc, "%r does not fit int" % (v,))
            return pool.int_(int(v)), tqb.CK_INT
        if t == "uint":
            if not _integral_in(v, 0, (1 << 32) - 1):
                raise DeclError(loc, "%r does not fit uint" % (v,))
            return pool.uint(int(v)), tqb.CK_UINT
        if t == "Number":
            return pool.double(float(v)), tqb.CK_DOUBLE
        if any_like:
            if isinstance(v, int) and -(1 << 31) <= v < (1 << 31):
                return pool.int_(v), tqb.CK_INT
            if isinstance(v, int) and 0 <= v < (1 << 32):
                return pool.uint(v), tqb.CK_UINT
            return pool.double(float(v)), tqb.CK_DOUBLE
        raise DeclError(loc, "a number does not fit type %s" % t)
    if value.kind == "string":
        if t in ("String", "*", "Object"):
            return pool.string(value.value), tqb.CK_UTF8
        raise DeclError(loc, "a string does not fit type %s" % t)
    if value.kind in ("true", "false"):
        if t in ("Boolean", "*", "Object"):
            kind = tqb.CK_TRUE if value.kind == "true" else tqb.CK_FALSE
            return kind, kind
        raise DeclError(loc, "%s does not fit type %s" % (value.kind, t))
    if value.kind == "null":
        if t in ("int", "uint", "Number", "Boolean"):
            raise DeclError(loc, "null does not fit type %s" % t)
        return tqb.CK_NULL, tqb.CK_NULL
    if value.kind == "undefined":
        # No value: the type's own default, which is what undefined converts
        # to for every type (NaN, 0, false, null; undefined when untyped).
        return 0, tqb.CK_UNDEFINED
    if value.kind == "namespace":
        if t not in ("Namespace", "*", "Object"):
            raise DeclError(loc, "a namespace does not fit type %s" % t)
        if value.value not in lib.namespaces:
            raise DeclError(loc, "unknown namespace or constant %s" % value.value)
        uri = lib.namespaces[value.value][0]
        return pool.namespace(tqb.NS_NAMESPACE, uri), tqb.CK_NAMESPACE
    raise DeclError(loc, "unsupported constant")


def _integral_in(v, lo, hi):
    if isinstance(v, float):
        if math.isnan(v) or math.isinf(v) or v != math.floor(v):
            return False
    return lo <= v <= hi


# Bindings: dispatch ids and slot layout, as the VM computes them ---------------------------

STORAGE_SIZE = {"int": 4, "uint": 4, "boolean": 4, "number": 8,
                "atom": 8, "string": 8, "namespace": 8, "ref": 8}


def storage_of(rtype):
    m = rtype.machine()
    return {"atom": "atom", "int": "int", "uint": "uint", "boolean": "boolean", "number": "number",
            "string": "string", "namespace": "namespace", "ref": "ref"}[m]


def _align8(n):
    return (n + 7) & ~7


def layout_slots(slots):
    """Byte offsets inside an own slot area that starts 8-aligned: 32-bit
    slots first, then 8-byte references and atoms, then doubles, each group
    in declaration order. Returns the area size, aligned to 8."""
    cursor = 0
    for s in slots:
        if STORAGE_SIZE[s.storage] == 4:
            s.offset = cursor
            cursor += 4
    if any(s.storage not in ("int", "uint", "boolean", "number") for s in slots):
        cursor = _align8(cursor)
    for s in slots:
        if s.storage not in ("int", "uint", "boolean", "number"):
            s.offset = cursor
            cursor += 8
    if any(s.storage == "number" for s in slots):
        cursor = _align8(cursor)
    for s in slots:
        if s.storage == "number":
            s.offset = cursor
            cursor += 8
    return _align8(cursor)


def compute_instance_bindings(c, field_type):
    """Dispatch ids (base ids first; new methods, getters and setters in
    declaration order; an accessor pair takes two ids, the setter the higher;
    an override keeps the overridden id) and own slots of the instance side.
    Override faults the loader would reject are reported here instead."""
    if c.base is not None:
        # Protected bindings of the base are visible under this class's own
        # protected namespace.
        base_prot, own_prot = ns_key(c.base.protected_ns), ns_key(c.protected_ns)
        for (name, key, kind), ident in c.base.dispatch.items():
            c.dispatch[(name, own_prot if key == base_prot else key, kind)] = ident
        c.methods_by_id = dict(c.base.methods_by_id)
        c.method_count = c.base.method_count
        c.slot_count = c.base.slot_count
    inherited = dict(c.dispatch)
    own = {}
    for rm in c.instance_methods:
        _bind(c, rm, ns_key(rm.trait_ns), own, inherited, c.dispatch, c.methods_by_id)
    if c.method_count < len(c.methods_by_id):
        raise AssertionError("dispatch ids out of step")
    c.slots = []
    for f in c.instance_fields:
        rtype = field_type(f)
        c.slots.append(Slot(f.name, None, rtype, c.slot_count, storage_of(rtype), decl=f))
        c.slot_count += 1
    c.own_area_size = layout_slots(c.slots)


def compute_class_bindings(c, field_type, class_base):
    """The same for the class side, whose base is the instances of Class:
    its ids and slots follow Class's."""
    c.static_dispatch = dict(class_base.dispatch) if class_base is not None else {}
    static_by_id = dict(class_base.methods_by_id) if class_base is not None else {}
    first_static_id = class_base.method_count if class_base is not None else 0
    saved = c.method_count
    c.method_count = first_static_id
    inherited = dict(c.static_dispatch)
    own = {}
    for rm in c.static_methods:
        _bind(c, rm, ns_key(rm.trait_ns), own, inherited, c.static_dispatch, static_by_id)
    c.static_method_count = c.method_count
    c.method_count = saved
    first_static_slot = class_base.slot_count if class_base is not None else 0
    c.static_slots = []
    for i, f in enumerate(c.static_fields):
        rtype = field_type(f)
        c.static_slots.append(Slot(f.name, None, rtype, first_static_slot + i, storage_of(rtype), decl=f))
    c.static_area_size = layout_slots(c.static_slots)


def _bind(c, rm, key, own, inherited_dispatch, dispatch, by_id):
    """Gives rm its dispatch id. own maps (name, key, kind) to the ids bound
    by this class so far; inherited_dispatch holds the base's bindings."""
    loc = rm.decl.loc
    new_kind = rm.kind
    own_kinds = {k for (n, nk, k) in own if n == rm.name and nk == key}
    if new_kind in own_kinds or (own_kinds and (new_kind == "method" or "method" in own_kinds)):
        raise DeclError(loc, "%s is declared twice" % rm.where())
    kinds = {k: i for (n, nk, k), i in inherited_dispatch.items() if n == rm.name and nk == key}
    if kinds:
        # An inherited binding: only a matching override may take it.
        if "method" in kinds:
            ikind, first = "method", kinds["method"]
        else:
            has_get, has_set = "getter" in kinds, "setter" in kinds
            first = kinds["getter"] if has_get else kinds["setter"] - 1
            ikind = "accessor" if has_get and has_set else ("getter" if has_get else "setter")
        allowed = (ikind == "method" and new_kind == "method") or \
                  (ikind != "method" and new_kind in ("getter", "setter"))
        if not allowed:
            raise DeclError(loc, "%s cannot be declared: %s inherits a %s of that name"
                            % (rm.where(), c.name, ikind))
        needs_override = new_kind == "method" or \
            (new_kind == "getter" and ikind in ("getter", "accessor")) or \
            (new_kind == "setter" and ikind in ("setter", "accessor"))
        if needs_override != rm.decl.attrs.is_override:
            raise DeclError(loc, "%s %s 'override'" % (rm.where(), "needs" if needs_override else "must not be marked"))
        rm.disp_id = first + (1 if new_kind == "setter" else 0)
        base_m = by_id.get(rm.disp_id)
        if needs_override and base_m is not None:
            if base_m.decl is not None and base_m.decl.attrs.is_final:
                raise DeclError(loc, "%s overrides final %s" % (rm.where(), base_m.where()))
            _check_override_signature(rm, base_m)
            rm.overrides = base_m
    else:
        if rm.decl.attrs.is_override:
            raise DeclError(loc, "%s is marked 'override' but overrides nothing" % rm.where())
        if new_kind == "method":
            rm.disp_id = c.method_count
            c.method_count += 1
        else:
            other = "setter" if new_kind == "getter" else "getter"
            if (rm.name, key, other) in own:
                first = own[(rm.name, key, other)] - (1 if other == "setter" else 0)
            else:
                first = c.method_count
                c.method_count += 2
            rm.disp_id = first + (1 if new_kind == "setter" else 0)
    own[(rm.name, key, new_kind)] = rm.disp_id
    dispatch[(rm.name, key, new_kind)] = rm.disp_id
    by_id[rm.disp_id] = rm


def _check_override_signature(over, virt):
    """The override rules the loader checks: same result type, same
    parameter and optional counts, same parameter types."""
    loc = over.decl.loc
    if over.return_type.text != virt.return_type.text:
        raise DeclError(loc, "%s returns %s but overrides %s, which returns %s"
                        % (over.where(), over.return_type.text, virt.where(), virt.return_type.text))
    if len(over.params) != len(virt.params) or over.optional_count() != virt.optional_count():
        raise DeclError(loc, "%s and the %s it overrides differ in their parameters"
                        % (over.where(), virt.where()))
    for (_, a, _), (_, b, _) in zip(over.params, virt.params):
        if a.text != b.text:
            raise DeclError(loc, "%s and %s differ in a parameter type (%s, %s)"
                            % (over.where(), virt.where(), a.text, b.text))
