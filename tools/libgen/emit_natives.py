"""C++ that needs the VM's types: slot layouts with typed accessors,
dispatch-id constants, class-object getters and construct helpers, string
constants, the prototype of every body, native handlers and argument thunks,
per-signature invokers of compiled bodies, the generated bodies
(constructors without a declaration, empty class initialisers, script
initialisers) and the stubs of unwritten methods.

The header includes the VM's support header (--support-header, default
"runtime/vm/exec/GeneratedCodeSupport.h"), which must declare the names listed
in CONTRACT below; the sources also include the library's native-classes
header (--classes-header), which defines every native class the declarations
name, each with its generated slots as member m_slots where it has slots.
"""

import re

from .cppnames import (c_string, class_header_name, class_part, file_prefix, generated_banner, identifier, join,
                       lib_namespace, part)
from .library import VALUE_INSTANCE_TYPES
from .manifest import RESERVED_PACKAGE
from .model import DeclError
from .cppnames import CPP_KEYWORDS

CONTRACT = """\
// What the VM provides to generated code (namespace tvmplus), through its
// support header:
//   types     Atom (an integral 64-bit word), String, Namespace, ScriptObject,
//             ClassClosure, MethodEnv, Toplevel, and every class a native
//             metadata entry names (cls and instance);
//   kUndefinedAtom, kNullAtom, kTrueAtom, kFalseAtom   the special atoms;
//   Atom intToAtom(int64_t)            an int atom (|v| < 2^53);
//   Atom doubleToAtom(MethodEnv*, double);
//   Atom stringToAtom(String*), Atom namespaceToAtom(Namespace*),
//   Atom objectToAtom(ScriptObject*);
//   struct NameKey { const CompiledBlockDescriptor* block; uint32_t index; };
//   String* poolString(MethodEnv*, uint32_t index)        a string constant of
//             the method's pool (index 0: the empty string);
//   Namespace* poolNamespace(MethodEnv*, uint32_t index)  a namespace constant;
//   CompiledMethodProc compiledEntryOf(MethodEnv*)        the method's body;
//   Toplevel* toplevelOf(MethodEnv*);
//   ClassClosure* libraryClass(Toplevel*, const CompiledBlockDescriptor&,
//             uint32_t classIndex)                         resolve by index;
//   Atom constructClass(ClassClosure*, int32_t argc, Atom* argv)  new, argv[0]
//             the receiver slot;
//   void callSuperConstructor(MethodEnv*, Atom self, int32_t argc, Atom* argv);
//   void initScriptClass(MethodEnv*, ScriptObject* global, uint32_t classIndex)
//             create one class of the script and store it in its slot;
//   void callStaticMethod(MethodEnv*, uint32_t classIndex, uint32_t dispatchId);
//   void slotStoreAtom(void* object, Atom* slot, Atom value)        atom barrier;
//   void slotStoreRC(void* object, void* slot, const void* value)   RC barrier;
//   [[noreturn]] void throwUnwrittenMethod(MethodEnv*, const char* name);
//   const Atom* argumentsVector(MethodEnv*, int32_t argc, uint64_t* cells)
//             the call's arguments as atoms, receiver first;
//   void callScriptFunction(MethodEnv*, ScriptObject* global, uint32_t methodIndex);
//   enum class ConstructKind { Plain, Override, Instance, None, Native, Allocate }
//             the instance-creation hook a native declaration selects;
//   template <class Cls, class Instance> ClassClosure* createNativeClass(
//             VTable* classVTable, ConstructKind)   a class's creator (Instance
//             is void without a native instance class);
//   enum class ForwardKind { Coerce, Convert }   how a forwarding function
//             expression turns its receiver into an instance of its class;
//   Atom boxArgument(MethodEnv*, int32_t index, uint64_t cell)  parameter index
//             (1-based) of the running method from its native cell;
//   uint64_t unboxResult(MethodEnv*, Atom)  an atom as the running method's
//             declared result, in a cell;
//   struct ClassFunctionEntry { uint32_t closureIndex, nameIndex; bool onClass; };
//   void installClassFunctions(ClassClosure*, MethodEnv*, const ClassFunctionEntry*,
//             uint32_t count)   a class initialiser's declared functions made
//             and stored (on the prototype, hidden, or on the class object);
//   Atom forwardCall(MethodEnv*, ForwardKind, uint32_t classIndex,
//             uint32_t namespaceIndex, uint32_t nameIndex, int32_t argc, Atom* argv)
//             argv[0] made an instance of class classIndex, then the method
//             of that name (pool namespace and string) called on it with
//             argv[1..argc].
"""

CPP_MACHINE = {"int": "int32_t", "uint": "uint32_t", "number": "double", "boolean": "bool",
               "string": "String*", "namespace": "Namespace*", "atom": "Atom", "void": "void"}


# Names -------------------------------------------------------------------------------------

def _entry_name(rm):
    """The generated name of a native's handler and thunk (each in its own
    namespace of the library: natives::, thunks::)."""
    owner = rm.owner.cpp_name if rm.owner else part(rm.script.decl.name)
    prefix = {"getter": "get", "setter": "set"}.get(rm.kind, "")
    return join(owner, prefix, part(rm.name))


def native_handler_name(rm, written=True):
    return "natives::" + _entry_name(rm)


def native_thunk_name(rm, written=True):
    return "thunks::" + _entry_name(rm)


def class_creator_name(rc):
    return join(class_part(rc), "createClass")


def slots_struct_name(rc):
    return "%sSlots" % class_part(rc)


def class_slots_struct_name(rc):
    return "%sClassSlots" % class_part(rc)


def owner_class(rm):
    """The class a method belongs to (a function expression: its enclosing
    method's), or None for package functions and script initialisers."""
    while rm.kind == "closure" and rm.enclosing is not None:
        rm = rm.enclosing
    return rm.owner if rm.kind != "script-init" else None


# Types -------------------------------------------------------------------------------------

def cpp_type(rtype):
    m = rtype.machine()
    if m != "ref":
        return CPP_MACHINE[m]
    if rtype.vector_of is not None or rtype.cls.is_interface():
        return "ScriptObject*"
    t = rtype.cls.instance_cpp_type()
    return t if t.endswith("*") else "ScriptObject*"


def receiver_type(rm):
    if rm.kind == "script-init":
        return "ScriptObject*"
    if rm.owner is None or rm.kind == "closure":
        # Package functions and function expressions: any receiver.
        return "Atom"
    if rm.is_static or rm.kind == "cinit":
        return rm.owner.class_cpp_type()
    return rm.owner.instance_cpp_type()


def signature_params(rm):
    """(C++ type, name) of every argument of the typed function."""
    out = [(receiver_type(rm), "self")]
    for name, rtype, _ in rm.params:
        out.append((cpp_type(rtype), _param_name(name)))
    if rm.rest is not None or rm.needs_arguments:
        # Rest: the arguments beyond the declared ones. Arguments object: every
        # argument with the receiver in front (argc does not count it).
        out.append(("const Atom*", "argv"))
        out.append(("uint32_t", "argc"))
    out.append(("MethodEnv*", "env"))
    return out


def _param_name(name):
    return "p_" + re.sub(r"\W", "_", name)  # never a keyword, never 'self' or 'env'


def result_type(rm):
    if rm.kind in ("constructor", "cinit", "script-init"):
        return "void"
    return cpp_type(rm.return_type)


def _common_class(classes):
    """The nearest class every one of classes is or derives from."""
    chains = [[c] + list(c.ancestors()) for c in classes]
    for c in chains[0]:
        if all(c in chain for chain in chains[1:]):
            return c
    return None


def shared_params(lib, name):
    """(result type, parameters) of shared body name: the class number, the
    receiver as the users' nearest common class, then the users' own."""
    users = lib.shared_bodies[name]
    first = users[0]
    receivers = {receiver_type(rm) for rm in users}
    if len(receivers) == 1:
        recv = receivers.pop()
    else:
        common = _common_class([rm.owner for rm in users])
        if common is None:
            recv = "Atom"
        elif first.kind == "cinit" or first.is_static:
            recv = common.class_cpp_type()
        else:
            recv = common.instance_cpp_type()
    return result_type(first), [("uint32_t", "classIndex"), (recv, "self")] + signature_params(first)[1:]


def shared_prototype(lib, name):
    rtype, params = shared_params(lib, name)
    return "%s %s(%s)" % (rtype, name, ", ".join("%s %s" % p for p in params))


def prototype(rm, name=None):
    return "%s %s(%s)" % (result_type(rm), name or rm.cpp_name,
                          ", ".join("%s %s" % p for p in signature_params(rm)))


# Cells -------------------------------------------------------------------------------------

def read_cell(ctype, index):
    if ctype == "bool":
        return "(cellAs<int32_t>(cells + %d) != 0)" % index
    return "cellAs<%s>(cells + %d)" % (ctype, index)


def result_to_cell(ctype, expr):
    if ctype == "void":
        return "%s;\n    return uintptr_t(kUndefinedAtom);" % expr
    if ctype == "double":
        return "return %s;" % expr
    if ctype == "bool":
        return "return (%s) ? 1u : 0u;" % expr
    if ctype in ("int32_t", "uint32_t"):
        return "return uintptr_t(uint32_t(%s));" % expr
    if ctype == "Atom":
        return "return uintptr_t(%s);" % expr
    return "return reinterpret_cast<uintptr_t>(%s);" % expr


def default_expr(lib, pool_index_of, value, rtype):
    """C++ expression of a declared default in the native representation."""
    m = rtype.machine()
    k = value.kind
    if k == "number":
        v = value.value
        if m in ("int", "uint"):
            return "%s(%d)" % (CPP_MACHINE[m], int(v))
        if m == "number":
            return _double_literal(float(v))
        if isinstance(v, int) and -(1 << 53) < v < (1 << 53):
            return "intToAtom(%d)" % v
        return "doubleToAtom(env, %s)" % _double_literal(float(v))
    if k == "string":
        idx = pool_index_of("string", value.value)
        return "poolString(env, %d)" % idx if m == "string" else "stringToAtom(poolString(env, %d))" % idx
    if k in ("true", "false"):
        if m == "boolean":
            return k
        return "kTrueAtom" if k == "true" else "kFalseAtom"
    if k == "null":
        return "kNullAtom" if m == "atom" else "nullptr"
    if k == "undefined":
        return {"atom": "kUndefinedAtom", "int": "int32_t(0)", "uint": "uint32_t(0)", "boolean": "false",
                "number": "std::numeric_limits<double>::quiet_NaN()"}.get(m, "nullptr")
    if k == "namespace":
        idx = pool_index_of("namespace", lib.namespaces[value.value][0])
        return "poolNamespace(env, %d)" % idx if m == "namespace" else \
            "namespaceToAtom(poolNamespace(env, %d))" % idx
    raise AssertionError(k)


def _double_literal(v):
    if v != v:
        return "std::numeric_limits<double>::quiet_NaN()"
    if v in (float("inf"), float("-inf")):
        return ("-" if v < 0 else "") + "std::numeric_limits<double>::infinity()"
    return repr(v) if "e" in repr(v) or "." in repr(v) else repr(v) + ".0"


# Emission ----------------------------------------------------------------------------------

def _accessor_name(name):
    return identifier(name)


def _slot_field(s):
    return join("m", part(s.name))


def _slot_ctype(s):
    if s.storage == "boolean":
        return "int32_t"  # 0 or 1, four bytes, as the VM stores it
    return cpp_type(s.type)


def _emit_slots_struct(out, name, slots, area_size, owner, offset_base=None, offset_extra=0):
    """The struct of a class's own slots and a typed accessor. With a native
    owner class the slots are its member m_slots; otherwise they lie at a
    byte offset after offset_base (the nearest native instance class) plus
    offset_extra bytes of intermediate slot areas. The accessor is a template
    so that the owner need only be complete where it is used."""
    ordered = sorted(slots, key=lambda s: s.offset)
    out.append("// Own slots, in the order the VM lays them out: 32-bit values, then")
    out.append("// references and atoms, then doubles.")
    out.append("struct alignas(8) %s {" % name)
    for s in ordered:
        out.append("    %s %s;  // slot %d" % (_slot_ctype(s), _slot_field(s), s.index))
    out.append("};")
    out.append("static_assert(sizeof(%s) == %d);" % (name, area_size))
    for s in ordered:
        out.append("static_assert(offsetof(%s, %s) == %d);" % (name, _slot_field(s), s.offset))
    out.append("")
    out.append("// Typed access to the slots of one object; stores go through the barriers.")
    if owner is not None:
        out.append("template <class Owner = %s>" % owner)
    else:
        out.append("template <class Base = %s>" % offset_base)
    out.append("class %sAccess {" % name)
    out.append("public:")
    if owner is not None:
        out.append("    explicit %sAccess(Owner* self) : m_self(self) {}" % name)
    else:
        # Named apart from any declared field (a field may be "offset").
        out.append("    // The slot area starts where the base's storage ends.")
        out.append("    static std::size_t slotOffset() { return alignUp8(sizeof(Base)) + %d; }" % offset_extra)
        out.append("    explicit %sAccess(ScriptObject* self) : m_self(self) {}" % name)
    for s in ordered:
        ctype = _slot_ctype(s)
        acc = _accessor_name(s.name)
        bare = part(s.name)
        setter = "set" + bare[:1].upper() + bare[1:]
        field = "slots()->%s" % _slot_field(s)
        if s.storage == "boolean":
            out.append("    bool %s() const { return %s != 0; }" % (acc, field))
            out.append("    void %s(bool value) { %s = value ? 1 : 0; }" % (setter, field))
            continue
        out.append("    %s %s() const { return %s; }" % (ctype, acc, field))
        if s.storage == "atom":
            body = "slotStoreAtom(m_self, &%s, value);" % field
        elif s.storage in ("string", "namespace", "ref"):
            body = "slotStoreRC(m_self, &%s, value);" % field
        else:
            body = "%s = value;" % field
        out.append("    void %s(%s value) { %s }" % (setter, ctype, body))
    out.append("private:")
    if owner is not None:
        out.append("    %s* slots() const { return &m_self->m_slots; }" % name)
        out.append("    Owner* m_self;")
    else:
        out.append("    %s* slots() const" % name)
        out.append("    {")
        out.append("        return reinterpret_cast<%s*>(reinterpret_cast<char*>(m_self) + slotOffset());" % name)
        out.append("    }")
        out.append("    ScriptObject* m_self;")
    out.append("};\n")


def _native_instance(rc):
    return rc.owned_native_instance()


def _slot_base(rc):
    """(nearest native instance class above rc, bytes of slot areas between it
    and rc) for a class whose slots follow its base's storage."""
    extra = 0
    c = rc.base
    while c is not None:
        inst = c.owned_native_instance()
        if inst:
            return inst, extra
        extra += c.own_area_size
        c = c.base
    return "ScriptObject", extra


DEFAULT_SUPPORT_HEADER = "runtime/vm/exec/GeneratedCodeSupport.h"


def common_header_name(lib):
    return "%sCommon.h" % file_prefix(lib)


def entries_header_name(lib):
    return "%sEntries.h" % file_prefix(lib)


def scripts_header_name(lib):
    return "%sScripts.h" % file_prefix(lib)


def emit_common_header(lib, pool_index_of, support_header=DEFAULT_SUPPORT_HEADER):
    """What every class header shares: the VM's support header, the native
    classes declared ahead, argument cells, the TX3 namespace and the
    string constants of the block."""
    ns = lib_namespace(lib)
    p = file_prefix(lib)
    out = [generated_banner(lib, "what the class headers share"), "#pragma once\n", CONTRACT,
           "#include <cstddef>", "#include <cstdint>", "#include <cstring>", "#include <limits>\n",
           '#include "%s"' % support_header,
           '#include "gen/%s/%sBlock.h"\n' % (lib.name, p),
           "namespace tvmplus {\n"]
    # The native classes the declarations name, declared ahead: the slot
    # accessors and prototypes name them before the library's classes
    # header defines them.
    # A class of an imported library that a class of this one extends names
    # its native classes too (the receiver types of inherited bodies).
    native_names = []
    for own in lib.classes:
        rc = own
        while rc is not None and (rc is own or rc not in lib.classes):
            for key in ("cls", "instance"):
                name = rc.native.get(key) if rc.native else None
                if name and name not in VALUE_INSTANCE_TYPES and "::" not in name and name not in native_names:
                    native_names.append(name)
            rc = rc.base
    # Instances of an imported library's classes appear as slot and
    # parameter types (an Array field is an ArrayObject*).
    for imported in lib.imports:
        for rc in imported.classes:
            name = rc.native.get("instance") if rc.native else None
            if name and name not in VALUE_INSTANCE_TYPES + ("String", "Namespace") and "::" not in name and name not in native_names:
                native_names.append(name)
    if native_names:
        out.extend("class %s;" % name for name in native_names)
        out.append("")
    out.append("namespace %s {\n" % ns)
    out.append("inline constexpr std::size_t alignUp8(std::size_t n) { return (n + 7) & ~std::size_t(7); }\n")
    out.append("// An argument cell holds a 32-bit value in its first four bytes and an")
    out.append("// 8-byte value in all of them.")
    out.append("template <class T>")
    out.append("inline uint64_t toCell(T value)")
    out.append("{")
    out.append("    static_assert(sizeof(T) <= sizeof(uint64_t));")
    out.append("    uint64_t cell = 0;")
    out.append("    std::memcpy(&cell, &value, sizeof(T));")
    out.append("    return cell;")
    out.append("}")
    out.append("inline uint64_t toCell(bool value) { return value ? 1u : 0u; }\n")
    out.append("template <class T>")
    out.append("inline T cellAs(const uint64_t* cell)")
    out.append("{")
    out.append("    static_assert(sizeof(T) <= sizeof(uint64_t));")
    out.append("    T value;")
    out.append("    std::memcpy(&value, cell, sizeof(T));")
    out.append("    return value;")
    out.append("}\n")
    if "TX3" in lib.namespaces:
        # Bodies that call a fixed method by name (forwardCall) name it in TX3.
        out.append("// The TX3 namespace's pool index, for poolNamespace() and forwardCall().")
        out.append("inline constexpr uint32_t kNamespace_TX3 = %d;\n"
                   % pool_index_of("namespace", lib.namespaces["TX3"][0]))
    out.append("// String constants of the block, by pool index, for poolString().")
    out.append("namespace strings {")
    for text, idx in pool_index_of("all-strings", None):
        if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", text):
            out.append("inline constexpr uint32_t %s = %d;" % (join("k", part(text)), idx))
    out.append("} // namespace strings\n")
    out.append("// The same names as keys for hand-written bodies (BodyScope, nameOf): each")
    out.append("// is interned once per core.")
    out.append("namespace names {")
    seen = set()
    for text, idx in pool_index_of("all-strings", None):
        if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", text):
            ident = identifier(text)
            if ident in seen:
                continue
            seen.add(ident)
            out.append("inline constexpr NameKey %s{&descriptor, %d};" % (ident, idx))
    out.append("} // namespace names\n")
    out.append("// The invoker of each method with a compiled body (null for the others).")
    out.append("extern const NativeThunk compiledInvokers[kMethodCount];\n")
    out.append("} // namespace %s\n" % ns)
    out.append("} // namespace tvmplus")
    return "\n".join(out) + "\n"


def install_function_name(rc, rm):
    """<Class>_installFunctions for the class initialiser's functions,
    <Body>_installFunctions for a static method's."""
    return join(class_part(rc) if rm.kind == "cinit" else rm.cpp_name, "installFunctions")


def _emit_install(out, lib, rc, rm, pool_index_of):
    table = join(class_part(rc) if rm.kind == "cinit" else rm.cpp_name, "functions")
    out.append("// The functions %s stores, in order (a name after the first of one" % rm.where())
    out.append("// function shares it).")
    out.append("inline constexpr ClassFunctionEntry %s[] = {" % table)
    for where, name, closure in rm.installed_functions:
        out.append("    {%d, %d, %s},  // %s.%s" % (closure.index, pool_index_of("string", name),
                                                 "true" if where == "class" else "false",
                                                 "prototype" if where == "prototype" else rc.decl.name, name))
    out.append("};")
    out.append("// Makes them (one activation of env's call) and stores them; the")
    out.append("// prototype's names are then hidden from enumeration.")
    out.append("template <class Cls>")
    out.append("inline void %s(Cls* self, MethodEnv* env)" % install_function_name(rc, rm))
    out.append("{")
    out.append("    installClassFunctions(self, env, %s, %d);" % (table, len(rm.installed_functions)))
    out.append("}\n")


def emit_class_header(lib, rc, written, pool_index_of):
    """One class: its slot structs and accessors, dispatch ids, class getter
    and construct helper, the indices of its function expressions and the
    prototypes of its bodies. Editing one declaration recompiles what
    includes its class."""
    ns = lib_namespace(lib)
    out = [generated_banner(lib, "class %s (%d)" % (rc.decl.qualified(), rc.index)), "#pragma once\n",
           '#include "gen/%s/%s"\n' % (lib.name, common_header_name(lib)),
           "namespace tvmplus {\n",
           "namespace %s {\n" % ns]
    if rc.slots:
        inst = _native_instance(rc)
        if inst:
            _emit_slots_struct(out, slots_struct_name(rc), rc.slots, rc.own_area_size, inst)
        else:
            base, extra = _slot_base(rc)
            _emit_slots_struct(out, slots_struct_name(rc), rc.slots, rc.own_area_size, None, base, extra)
    if rc.static_slots:
        if rc.native:
            _emit_slots_struct(out, class_slots_struct_name(rc), rc.static_slots, rc.static_area_size,
                               rc.native["cls"])
        else:
            _emit_slots_struct(out, class_slots_struct_name(rc), rc.static_slots, rc.static_area_size,
                               None, "ClassClosure", 0)
    ids = _dispatch_constants(rc.instance_methods) + _dispatch_constants(rc.static_methods, "class")
    if ids:
        out.append("struct %sDispatch {" % class_part(rc))
        for name, value in ids:
            out.append("    static constexpr uint32_t %s = %d;" % (name, value))
        out.append("};\n")
    if not rc.is_interface():
        # Templates, so that the native class need only be complete where
        # they are used.
        cls_type = rc.class_cpp_type().rstrip("*")
        getter = join(class_part(rc), "class")
        out.append("// The class object in toplevel, made on first use.")
        out.append("template <class Cls = %s>" % cls_type)
        out.append("inline Cls* %s(Toplevel* toplevel)" % getter)
        out.append("{")
        out.append("    return static_cast<Cls*>(libraryClass(toplevel, descriptor, %d));" % rc.index)
        out.append("}")
        out.append("// new %s(argv[1..argc]); argv[0] is the receiver slot." % rc.decl.name)
        out.append("template <class Cls = %s>" % cls_type)
        out.append("inline Atom %s(Toplevel* toplevel, int32_t argc, Atom* argv)" % join(class_part(rc), "new"))
        out.append("{")
        out.append("    return constructClass(%s<Cls>(toplevel), argc, argv);" % getter)
        out.append("}\n")
    closures = [rm for rm in lib.methods if rm.kind == "closure" and owner_class(rm) is rc]
    if closures:
        out.append("// Method index of each function expression, for newClosure().")
        for rm in closures:
            out.append("inline constexpr uint32_t %s = %d;  // %s" % (join("kClosure", rm.cpp_name), rm.index,
                                                                      rm.where()))
        out.append("")
    for rm in [rc.cinit] + rc.static_methods:
        if rm.installed_functions:
            _emit_install(out, lib, rc, rm, pool_index_of)
    out.append("} // namespace %s\n" % ns)
    bodies = [rm for rm in lib.methods if rm.role == "body" and owner_class(rm) is rc]
    if bodies:
        out.append("// Bodies: one C++ function per method with a body, in declaration order.")
        for rm in bodies:
            note = "" if rm.index in written else "  // not written: generated to raise an error"
            out.append("%s;%s" % (prototype(rm), note))
        out.append("")
    shared = []
    for rm in lib.methods:
        if rm.shared and owner_class(rm) is rc and rm.shared not in shared:
            shared.append(rm.shared)
    if shared:
        out.append("// Shared bodies this class's methods call with its class number.")
        for name in shared:
            note = "" if name in lib.written_shared else "  // not written: generated to raise an error"
            out.append("%s;%s" % (shared_prototype(lib, name), note))
        out.append("")
    out.append("} // namespace tvmplus")
    return "\n".join(out) + "\n"


def emit_scripts_header(lib, written):
    """The bodies of package functions, which belong to no class."""
    out = [generated_banner(lib, "bodies of package functions"), "#pragma once\n",
           '#include "gen/%s/%s"\n' % (lib.name, common_header_name(lib)),
           "namespace tvmplus {\n"]
    for rm in lib.methods:
        if rm.role == "body" and owner_class(rm) is None:
            note = "" if rm.index in written else "  // not written: generated to raise an error"
            out.append("%s;%s" % (prototype(rm), note))
    out.append("\n} // namespace tvmplus")
    return "\n".join(out) + "\n"


def emit_entries_header(lib, written):
    """What the tables point to besides the bodies: generated bodies, native
    handlers and thunks, class creators. Only the generated tables and
    thunks include it."""
    ns = lib_namespace(lib)
    out = [generated_banner(lib, "generated entries the tables point to"), "#pragma once\n",
           '#include "gen/%s/%s"' % (lib.name, scripts_header_name(lib))]
    for rc in lib.classes:
        if rc.decl.package != RESERVED_PACKAGE:
            out.append('#include "gen/%s/%s"' % (lib.name, class_header_name(rc)))
    out.append("\nnamespace tvmplus {\n")
    out.append("// Generated bodies.")
    for rm in lib.methods:
        if rm.role == "generated":
            out.append("%s;" % prototype(rm))
    out.append("\nnamespace %s {\n" % ns)
    out.append("// Native handlers (typed arguments) and thunks (arguments in cells).")
    for rm in lib.methods:
        if rm.role == "native":
            params = ", ".join("%s %s" % q for q in signature_params(rm))
            out.append("namespace natives { %s %s(%s); }" % (result_type(rm), _entry_name(rm), params))
            ret = "double" if result_type(rm) == "double" else "uintptr_t"
            out.append("namespace thunks { %s %s(MethodEnv* env, int32_t argc, uint64_t* cells); }"
                       % (ret, _entry_name(rm)))
    out.append("")
    out.append("// Class creators: the native declaration selects the instance hook.")
    for rc in lib.classes:
        if rc.native:
            out.append("ClassClosure* %s(VTable* classVTable);" % class_creator_name(rc))
    out.append("\n} // namespace %s\n" % ns)
    out.append("} // namespace tvmplus")
    return "\n".join(out) + "\n"


def function_tables_header_name(lib):
    return "%sDeclaredFunctions.h" % file_prefix(lib)


def emit_function_tables_header(lib):
    """Every function a class initialiser or static method stores, by class
    and name, for tests that check the declarations against a booted
    library (the class headers hold the tables the install code reads)."""
    ns = lib_namespace(lib)
    out = [generated_banner(lib, "the declared functions of every class, for tests"), "#pragma once\n",
           "#include <cstdint>\n", "namespace tvmplus::%s {\n" % ns,
           "struct DeclaredFunction {",
           "    uint32_t classIndex;",
           "    const char* name;",
           "    bool onClass;  // stored on the class object, else on the prototype",
           "    uint32_t closureIndex;  // names of one closure share one function object",
           "};\n",
           "inline constexpr DeclaredFunction kDeclaredFunctions[] = {"]
    count = 0
    for rc in lib.classes:
        for rm in [rc.cinit] + rc.static_methods:
            for where, name, closure in rm.installed_functions:
                out.append("    {%d, %s, %s, %d},  // %s" % (rc.index, c_string(name),
                                                         "true" if where == "class" else "false",
                                                         closure.index, closure.where()))
                count += 1
    if not count:
        out.append("    {0, nullptr, false, 0},  // none declared")
    out.append("};")
    out.append("inline constexpr uint32_t kDeclaredFunctionCount = %d;\n" % count)
    out.append("} // namespace tvmplus::%s" % ns)
    return "\n".join(out) + "\n"


def emit_natives_headers(lib, pool_index_of, written, support_header=DEFAULT_SUPPORT_HEADER):
    """Every generated header: file name -> content."""
    files = {
        common_header_name(lib): emit_common_header(lib, pool_index_of, support_header),
        scripts_header_name(lib): emit_scripts_header(lib, written),
        entries_header_name(lib): emit_entries_header(lib, written),
        function_tables_header_name(lib): emit_function_tables_header(lib),
    }
    for rc in lib.classes:
        if rc.decl.package == RESERVED_PACKAGE:
            continue  # a reserved class has nothing to name
        name = class_header_name(rc)
        if name in files:
            raise DeclError(rc.decl.loc, "class %s would overwrite the generated %s" % (rc.name, name))
        files[name] = emit_class_header(lib, rc, written, pool_index_of)
    return files


def _dispatch_constants(methods, prefix=""):
    out = []
    seen = set()
    for rm in methods:
        # errorID_get; a name with a leading underscore takes the kind in
        # front (get_errorID_), so the two never meet.
        kind = {"getter": "get", "setter": "set"}.get(rm.kind, "")
        name_part = part(rm.name)
        base = join(prefix, kind, name_part) if name_part.endswith("_") else join(prefix, name_part, kind)
        if base in CPP_KEYWORDS:
            base += "_"
        name = base
        if name in seen:
            name = join(base, "ns%d" % rm.trait_ns.kind)
        seen.add(name)
        out.append((name, rm.disp_id))
    return out


def _call_native(rm):
    args = [_param_name(n) for n, _, _ in rm.params]
    if rm.rest is not None:
        args += ["argv", "argc"]
    target = rm.cpp_name
    if rm.owner is None and rm.native_class != "Toplevel":
        # A package function whose native names a class of its own: a
        # static member that takes the caller's toplevel first.
        return "%s::%s(%s)" % (rm.native_class, target, ", ".join(["toplevelOf(env)"] + args))
    if rm.owner is None:
        return "toplevelOf(env)->%s(%s)" % (target, ", ".join(args))
    recv = receiver_type(rm)
    if recv in VALUE_INSTANCE_TYPES or recv == "Atom" or recv.rstrip("*") != rm.native_class:
        # A value receiver, or a native named in another class (a shared
        # algorithm): a static member that takes the receiver first.
        return "%s::%s(%s)" % (rm.native_class, target, ", ".join(["self"] + args))
    return "self->%s(%s)" % (target, ", ".join(args))


def _after_call(rm, call):
    """The call of the class's after member when the native is one of its
    instance's members (a native that returned normally passes through it),
    else None."""
    info = rm.owner.native if rm.owner is not None else None
    if not info or not info.get("after") or rm.is_static or not call.startswith("self->"):
        return None
    return "self->%s()" % info["after"]


def emit_thunks_source(lib, pool_index_of, written, classes_header):
    ns = lib_namespace(lib)
    out = [generated_banner(lib, "native handlers and thunks, invokers, generated bodies"),
           '#include "gen/%s/%s"' % (lib.name, entries_header_name(lib)),
           '#include "%s"\n' % classes_header, "#include <vector>\n",
           "namespace tvmplus {\n", "using namespace %s;\n" % ns]

    out.append("namespace %s {\n" % ns)
    out.append("// ---- Natives: the handler takes the typed arguments; the thunk reads them")
    out.append("// from cells and applies the declared defaults of missing ones. A native")
    out.append("// found unwritten raises an error naming it. Each is checked against its")
    out.append("// C++ member: a written one must have exactly the declared signature, an")
    out.append("// unwritten one must not exist, so what the scan of the sources found is")
    out.append("// what the build binds.\n")
    for rm in lib.native_methods():
        is_written = rm.index in written
        handler = native_handler_name(rm, is_written)
        thunk = native_thunk_name(rm, is_written)
        params = signature_params(rm)
        rtype = result_type(rm)
        out.append("// %s" % rm.where())
        out.extend(_native_check(rm, is_written))
        out.append("%s %s(%s)" % (rtype, handler, ", ".join("%s %s" % q for q in params)))
        out.append("{")
        if is_written:
            call = _call_native(rm)
            after = _after_call(rm, call)
            if after is None:
                out.append("    %s%s;" % ("" if rtype == "void" else "return ", call))
            elif rtype == "void":
                out.append("    %s;" % call)
                out.append("    %s;" % after)
            else:
                out.append("    %s result = %s;" % (rtype, call))
                out.append("    %s;" % after)
                out.append("    return result;")
        else:
            out.append("    throwUnwrittenMethod(env, %s);" % c_string(rm.where()))
        out.append("}")
        out.append(_thunk(rm, thunk, handler, lib, pool_index_of))
    out.append("// ---- Class creators: the native declaration selects the instance hook.\n")
    for rc in lib.classes:
        if rc.native:
            out.append(_creator(rc))
    out.append("} // namespace %s\n" % ns)
    out.append("// ---- Compiled bodies: generated ones and stubs of unwritten ones.\n")
    for rm in lib.methods:
        if rm.role == "generated":
            out.append(_generated_body(lib, rm, pool_index_of))
        elif rm.role == "body" and rm.index not in written:
            # Under the body's own name: a body the scan missed is a second
            # definition, which the link refuses.
            out.append("%s" % prototype(rm))
            out.append("{")
            out.append("    throwUnwrittenMethod(env, %s);" % c_string(rm.where()))
            out.append("}\n")
    for name in lib.shared_bodies:
        if name not in lib.written_shared:
            out.append("%s" % shared_prototype(lib, name))
            out.append("{")
            out.append("    (void)classIndex;")
            out.append("    (void)self;")
            out.append("    throwUnwrittenMethod(env, %s);" % c_string(name))
            out.append("}\n")
    out.append("// ---- Per-signature invokers: cells in (defaults already applied by the")
    out.append("// caller), the method's compiled body called with its typed signature.\n")
    invokers = {}
    for rm in lib.methods:
        if rm.role not in ("body", "generated"):
            continue
        key = _invoker_key(rm)
        if key not in invokers:
            invokers[key] = "invoke_%d" % len(invokers)
            out.append(_invoker(invokers[key], key))
    out.append("namespace %s {" % ns)
    out.append("// The invoker of each method with a compiled body (null for the others).")
    out.append("const NativeThunk compiledInvokers[kMethodCount] = {")
    for rm in lib.methods:
        if rm.role in ("body", "generated"):
            key = _invoker_key(rm)
            out.append("    reinterpret_cast<NativeThunk>(reinterpret_cast<void (*)()>(&%s)),  // %d"
                       % (invokers[key], rm.index))
        else:
            out.append("    nullptr,  // %d" % rm.index)
    out.append("};")
    out.append("} // namespace %s\n" % ns)
    out.append("} // namespace tvmplus")
    return "\n".join(out) + "\n"


# Classes of the VM that hold natives (the global functions are the
# toplevel's members, String's natives the VM String's).
VM_CLASSES = ("Toplevel", "String", "Namespace")


def _native_check(rm, written):
    """A concept that holds when the native's C++ member exists with exactly
    the declared signature, and the assertion that this agrees with what the
    scan of the sources found: a definition the scan missed, or one found by
    name whose signature differs (a conversion the call would make
    silently), stops the build."""
    name = _entry_name(rm)
    params = signature_params(rm)
    rtype = result_type(rm)
    member = rm.cpp_name
    args = [t for t, n in params[1:] if n != "env"]
    if rm.owner is None and rm.native_class != "Toplevel":
        holder, pointer = rm.native_class, "static"
        args = ["Toplevel*"] + args
    elif rm.owner is None:
        holder, pointer = "Toplevel", "member"
    elif _call_native(rm).startswith("self->"):
        holder, pointer = params[0][0].rstrip("*"), "member"
    else:
        holder, pointer = rm.native_class, "static"
        args = [params[0][0]] + args
    arg_list = ", ".join(args)
    if pointer == "member":
        forms = ["static_cast<%s (T::*)(%s)>(&T::%s)" % (rtype, arg_list, member),
                 "static_cast<%s (T::*)(%s) const>(&T::%s)" % (rtype, arg_list, member),
                 "static_cast<%s (*)(%s)>(&T::%s)" % (rtype, arg_list, member)]
    else:
        forms = ["static_cast<%s (*)(%s)>(&T::%s)" % (rtype, arg_list, member)]
    signature = "%s %s::%s(%s)" % (rtype, holder, member, arg_list)
    if written:
        message = "%s: %s is not defined with exactly this signature" % (rm.where(), signature)
    elif holder in VM_CLASSES:
        # The VM's own classes have members of their own; a name they share
        # with an unwritten native is not its body.
        return []
    else:
        message = "%s: %s is defined but the generator did not find it" % (rm.where(), signature)
    return ["namespace checks {",
            "template <class T>",
            "concept %s = %s;" % (name, " || ".join("requires { %s; }" % f for f in forms)),
            "} // namespace checks",
            "static_assert(%schecks::%s<%s>, %s);" % ("" if written else "!", name, holder, c_string(message))]


def _creator(rc):
    info = rc.native
    inst = info.get("instance")
    construct = info.get("construct")
    if construct is not None:
        kind = construct.capitalize()
    elif inst:
        kind = "Allocate"
    else:
        kind = "Plain"
    inst_type = inst if inst and inst not in VALUE_INSTANCE_TYPES + ("String", "Namespace") else "void"
    return ("ClassClosure* %s(VTable* classVTable)\n{\n"
            "    return createNativeClass<%s, %s>(classVTable, ConstructKind::%s);\n}\n"
            % (class_creator_name(rc), info["cls"], inst_type, kind))


def _thunk(rm, thunk, handler, lib, pool_index_of):
    params = signature_params(rm)
    rtype = result_type(rm)
    ret = "double" if rtype == "double" else "uintptr_t"
    lines = ["%s %s(MethodEnv* env, int32_t argc, uint64_t* cells)" % (ret, thunk), "{"]
    args = []
    recv = params[0][0]
    lines.append("    %s self = %s;" % (recv, read_cell(recv, 0)))
    args.append("self")
    for i, (name, ptype, default) in enumerate(rm.params):
        ctype = cpp_type(ptype)
        var = _param_name(name)
        if default is None:
            lines.append("    %s %s = %s;" % (ctype, var, read_cell(ctype, i + 1)))
        else:
            lines.append("    %s %s = argc > %d ? %s : %s;" % (ctype, var, i, read_cell(ctype, i + 1),
                                                            default_expr(lib, pool_index_of, default, ptype)))
        args.append(var)
    if rm.rest is not None:
        n = len(rm.params)
        lines.append("    const Atom* argv = reinterpret_cast<const Atom*>(cells + %d);" % (n + 1))
        lines.append("    uint32_t argc_rest = argc > %d ? uint32_t(argc - %d) : 0;" % (n, n))
        args += ["argv", "argc_rest"]
    args.append("env")
    lines.append("    " + result_to_cell(rtype, "%s(%s)" % (handler, ", ".join(args))).replace("\n", "\n"))
    lines.append("}\n")
    return "\n".join(lines)


def _invoker_key(rm):
    return (result_type(rm), tuple(t for t, _ in signature_params(rm)), rm.needs_arguments)


def _invoker(name, key):
    rtype, ptypes, arguments_object = key
    ret = "double" if rtype == "double" else "uintptr_t"
    lines = ["static %s %s(MethodEnv* env, int32_t argc, uint64_t* cells)" % (ret, name), "{"]
    lines.append("    using Body = %s (*)(%s);" % (rtype, ", ".join(ptypes)))
    lines.append("    Body body = reinterpret_cast<Body>(compiledEntryOf(env));")
    args = []
    cell = 0
    has_rest = "const Atom*" in ptypes
    for t in ptypes:
        if t == "MethodEnv*":
            args.append("env")
        elif t == "const Atom*" and arguments_object:
            args.append("argumentsVector(env, argc, cells)")
        elif t == "uint32_t" and arguments_object and args and args[-1].startswith("argumentsVector"):
            args.append("uint32_t(argc)")
        elif t == "const Atom*":
            args.append("reinterpret_cast<const Atom*>(cells + %d)" % cell)
        elif t == "uint32_t" and has_rest and args and args[-1].startswith("reinterpret_cast<const Atom*>"):
            declared = cell - 1
            args.append("argc > %d ? uint32_t(argc - %d) : 0" % (declared, declared))
        else:
            args.append(read_cell(t, cell))
            cell += 1
    lines.append("    " + result_to_cell(rtype, "body(%s)" % ", ".join(args)))
    lines.append("}\n")
    return "\n".join(lines)


def _forward_body(lib, pool_index_of, rm, lines):
    """A forwarding function expression: its receiver made an instance of
    the named class, then that instance's TX3 method called with the same
    arguments (the rest passed on) and its result returned."""
    mode, target, method = rm.forward
    n = len(rm.params)
    ns_index = pool_index_of("namespace", lib.namespaces["TX3"][0])
    name_index = pool_index_of("string", method)
    lines.append("    // %s %s, then its TX3 %s." % ("Coerced to" if mode == "coerce" else "Converted to",
                                                    target.decl.dotted(), method))
    boxed = ["self"] + ["boxArgument(env, %d, toCell(%s))" % (i + 1, _param_name(name))
                        for i, (name, _, _) in enumerate(rm.params)]
    if rm.rest is not None:
        lines.append("    std::vector<Atom> args{%s};" % ", ".join(boxed))
        lines.append("    args.insert(args.end(), argv, argv + argc);")
        argc, argv = "int32_t(args.size() - 1)", "args.data()"
    else:
        lines.append("    Atom args[%d] = {%s};" % (n + 1, ", ".join(boxed)))
        argc, argv = str(n), "args"
    call = "forwardCall(env, ForwardKind::%s, %d, %d, %d, %s, %s)" % (
        mode.capitalize(), target.index, ns_index, name_index, argc, argv)
    rtype = result_type(rm)
    if rtype == "void":
        lines.append("    %s;" % call)
    elif rtype == "Atom" and rm.return_type.machine() == "atom" and rm.return_type.is_any():
        lines.append("    return %s;" % call)
    else:
        lines.append("    const uint64_t result = unboxResult(env, %s);" % call)
        lines.append("    return %s;" % read_cell(rtype, 0).replace("cells + 0", "&result"))


def _field_body(lib, rm, lines):
    """An accessor over a slot of its class: the getter returns the slot,
    the setter stores into it (through the barriers)."""
    access = "%s::%sAccess<>(self)" % (lib_namespace(lib), slots_struct_name(rm.owner))
    bare = part(rm.slot_field)
    if rm.kind == "getter":
        lines.append("    (void)env;")
        lines.append("    return %s.%s();" % (access, _accessor_name(rm.slot_field)))
    else:
        lines.append("    (void)env;")
        lines.append("    %s.set%s(%s);" % (access, bare[:1].upper() + bare[1:], _param_name(rm.params[0][0])))


def _generated_body(lib, rm, pool_index_of=None):
    lines = ["%s" % prototype(rm), "{"]
    if rm.shared:
        args = ["%d" % rm.owner.index] + [n for _, n in signature_params(rm)]
        call = "%s(%s)" % (rm.shared, ", ".join(args))
        lines.append("    %s%s;" % ("" if result_type(rm) == "void" else "return ", call))
    elif rm.kind == "closure":
        _forward_body(lib, pool_index_of, rm, lines)
    elif rm.slot_field is not None:
        _field_body(lib, rm, lines)
    elif rm.kind == "constructor":
        if rm.owner.base is not None:
            lines.append("    callSuperConstructor(env, %s, 0, nullptr);" % _self_atom(rm))
        else:
            lines.append("    (void)self;")
            lines.append("    (void)env;")
    elif rm.kind == "cinit" and rm.installed_functions:
        lines.append("    // Constants are stored by the slot initialiser before this runs.")
        lines.append("    %s::%s(self, env);" % (lib_namespace(lib), install_function_name(rm.owner, rm)))
    elif rm.kind == "cinit":
        lines.append("    // Constants are stored by the slot initialiser before this runs.")
        lines.append("    (void)self;")
        lines.append("    (void)env;")
    elif rm.kind == "script-init":
        rs = rm.script
        for rc in rs.creation_order:
            lines.append("    initScriptClass(env, self, %d);  // %s" % (rc.index, rc.decl.qualified()))
        for call in rs.script_init_calls:
            if call.owner is None:
                lines.append("    callScriptFunction(env, self, %d);  // %s" % (call.index, call.where()))
            else:
                lines.append("    callStaticMethod(env, %d, %d);  // %s"
                             % (call.owner.index, call.disp_id, call.where()))
        if not rs.classes and not rs.script_init_calls:
            lines.append("    (void)self;")
            lines.append("    (void)env;")
    lines.append("}\n")
    return "\n".join(lines)


def _self_atom(rm):
    """The receiver as an atom, for calls that take atoms."""
    t = receiver_type(rm)
    return {
        "Atom": "self",
        "int32_t": "intToAtom(self)",
        "uint32_t": "intToAtom(self)",
        "double": "doubleToAtom(env, self)",
        "bool": "(self ? kTrueAtom : kFalseAtom)",
        "String*": "stringToAtom(self)",
        "Namespace*": "namespaceToAtom(self)",
    }.get(t, "objectToAtom(self)")
