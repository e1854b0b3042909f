"""C++ that needs the VM's types: slot layouts with typed accessors,
dispatch-id constants, class-object getters and construct helpers, string
constants, the prototype of every body, native handlers and argument thunks,
per-signature invokers of compiled bodies, the generated bodies
(constructors without a declaration, empty class initialisers, script
initialisers) and the stubs of unwritten methods.

The emitted code includes VH_LIBGEN_VM_SUPPORT (default
"runtime/vm/exec/GeneratedCodeSupport.h"), which the VM provides; the names it
must declare are listed in CONTRACT below and in docs/architecture.md.
"""

import re

from .cppnames import c_string, enum_name, file_prefix, generated_banner, identifier, lib_namespace
from .library import VALUE_INSTANCE_TYPES

CONTRACT = """\
// What the VM provides to generated code (namespace tvmplus), through
// VH_LIBGEN_VM_SUPPORT:
//   types     Atom (an integral 64-bit word), String, Namespace, ScriptObject,
//             ClassClosure, MethodEnv, Toplevel, and every class a native
//             metadata entry names (cls and instance);
//   kUndefinedAtom, kNullAtom, kTrueAtom, kFalseAtom   the special atoms;
//   Atom intToAtom(int64_t)            an int atom (|v| < 2^53);
//   Atom doubleToAtom(MethodEnv*, double);
//   Atom stringToAtom(String*), Atom namespaceToAtom(Namespace*),
//   Atom objectToAtom(ScriptObject*);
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
//   [[noreturn]] void throwUnwrittenMethod(MethodEnv*, const char* name).
"""

CPP_MACHINE = {"int": "int32_t", "uint": "uint32_t", "number": "double", "boolean": "bool",
               "string": "String*", "namespace": "Namespace*", "atom": "Atom", "void": "void"}


# Names -------------------------------------------------------------------------------------

def native_handler_name(rm, written=True):
    base = "%s_%s_native" % (re.sub(r"\W", "_", rm.owner.name) if rm.owner else
                             re.sub(r"\W", "_", rm.script.decl.name), _member_suffix(rm))
    return base if written else base + "_unwritten"


def native_thunk_name(rm, written=True):
    base = "%s_%s_thunk" % (re.sub(r"\W", "_", rm.owner.name) if rm.owner else
                            re.sub(r"\W", "_", rm.script.decl.name), _member_suffix(rm))
    return base if written else base + "_unwritten"


def _member_suffix(rm):
    prefix = {"getter": "get_", "setter": "set_"}.get(rm.kind, "")
    return prefix + rm.name


def class_creator_name(rc):
    return "%s_createClass" % enum_name(rc)


def slots_struct_name(rc):
    return "%sSlots" % enum_name(rc)


def class_slots_struct_name(rc):
    return "%sClassSlots" % enum_name(rc)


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
    if rm.owner is None:
        return "Atom"
    if rm.is_static or rm.kind == "cinit":
        return rm.owner.class_cpp_type()
    return rm.owner.instance_cpp_type()


def signature_params(rm):
    """(C++ type, name) of every argument of the typed function."""
    out = [(receiver_type(rm), "self")]
    for name, rtype, _ in rm.params:
        out.append((cpp_type(rtype), _param_name(name)))
    if rm.rest is not None:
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
        return "kUndefinedAtom"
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
    return "m_" + _accessor_name(s.name)


def _slot_ctype(s):
    if s.storage == "boolean":
        return "int32_t"  # 0 or 1, four bytes, as the VM stores it
    return cpp_type(s.type)


def _emit_slots_struct(out, name, slots, area_size, offset_expr):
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
    out.append("class %sAccess {" % name)
    out.append("public:")
    out.append("    static constexpr std::size_t kOffset = %s;" % offset_expr)
    out.append("    explicit %sAccess(void* object) : m_object(object) {}" % name)
    for s in ordered:
        ctype = _slot_ctype(s)
        acc = _accessor_name(s.name)
        setter = "set" + acc[:1].upper() + acc[1:]
        if s.storage == "boolean":
            out.append("    bool %s() const { return slots()->%s != 0; }" % (acc, _slot_field(s)))
            out.append("    void %s(bool value) { slots()->%s = value ? 1 : 0; }" % (setter, _slot_field(s)))
            continue
        out.append("    %s %s() const { return slots()->%s; }" % (ctype, acc, _slot_field(s)))
        if s.storage == "atom":
            body = "slotStoreAtom(m_object, &slots()->%s, value);" % _slot_field(s)
        elif s.storage in ("string", "namespace", "ref"):
            body = "slotStoreRC(m_object, &slots()->%s, value);" % _slot_field(s)
        else:
            body = "slots()->%s = value;" % _slot_field(s)
        out.append("    void %s(%s value) { %s }" % (setter, ctype, body))
    out.append("private:")
    out.append("    %s* slots() const" % name)
    out.append("    {")
    out.append("        return reinterpret_cast<%s*>(static_cast<char*>(m_object) + kOffset);" % name)
    out.append("    }")
    out.append("    void* m_object;")
    out.append("};\n")


def _instance_slots_offset(rc):
    """Where the VM puts a class's own slot area inside its instances."""
    if rc.native and rc.native.get("instance") and rc.native["instance"] not in VALUE_INSTANCE_TYPES \
            and rc.native["instance"] not in ("String", "Namespace"):
        return "offsetof(%s, m_slots)" % rc.native["instance"]
    return "alignUp8(%s)" % _end_of(rc.base) if rc.base else "sizeof(ScriptObject)"


def _end_of(rc):
    """Expression for the end of rc's storage, where a subclass's own slots
    begin (the dynamic table of a base sits after its subclass's slots)."""
    if rc is None:
        return "sizeof(ScriptObject)"
    if rc.native and rc.native.get("instance") and rc.native["instance"] not in VALUE_INSTANCE_TYPES \
            and rc.native["instance"] not in ("String", "Namespace"):
        return "sizeof(%s)" % rc.native["instance"]
    if not rc.slots:
        return _end_of(rc.base)
    return "(%s + %d)" % (_instance_slots_offset(rc), rc.own_area_size)


def emit_natives_header(lib, pool_index_of, written):
    ns = lib_namespace(lib)
    p = file_prefix(lib)
    out = [generated_banner(lib, "the C++ that bodies are written against"), "#pragma once\n", CONTRACT,
           "#include <cstddef>", "#include <cstdint>", "#include <cstring>", "#include <limits>\n",
           "#ifndef VH_LIBGEN_VM_SUPPORT",
           '#define VH_LIBGEN_VM_SUPPORT "runtime/vm/exec/GeneratedCodeSupport.h"',
           "#endif",
           "#include VH_LIBGEN_VM_SUPPORT",
           '#include "gen/%s/%sBlock.h"\n' % (lib.name, p),
           "namespace tvmplus {\n"]
    out.append("namespace %s {\n" % ns)
    out.append("inline constexpr std::size_t alignUp8(std::size_t n) { return (n + 7) & ~std::size_t(7); }\n")
    out.append("// An argument cell holds a 32-bit value in its first four bytes and an")
    out.append("// 8-byte value in all of them.")
    out.append("template <class T>")
    out.append("inline T cellAs(const uint64_t* cell)")
    out.append("{")
    out.append("    static_assert(sizeof(T) <= sizeof(uint64_t));")
    out.append("    T value;")
    out.append("    std::memcpy(&value, cell, sizeof(T));")
    out.append("    return value;")
    out.append("}\n")

    # Slot layouts and dispatch ids, per class.
    for rc in lib.classes:
        out.append("// ---- %s (class %d)\n" % (rc.decl.qualified(), rc.index))
        if rc.slots:
            _emit_slots_struct(out, slots_struct_name(rc), rc.slots, rc.own_area_size, _instance_slots_offset(rc))
        if rc.static_slots:
            cls = rc.native["cls"] if rc.native else None
            offset = ("offsetof(%s, m_slots)" % cls) if cls else "sizeof(ClassClosure)"
            _emit_slots_struct(out, class_slots_struct_name(rc), rc.static_slots, rc.static_area_size, offset)
        ids = _dispatch_constants(rc.instance_methods) + _dispatch_constants(rc.static_methods, "class_")
        if ids:
            out.append("struct %sDispatch {" % enum_name(rc))
            for name, value in ids:
                out.append("    static constexpr uint32_t %s = %d;" % (name, value))
            out.append("};\n")
        if not rc.is_interface():
            cls_type = rc.class_cpp_type()
            out.append("inline %s %s_class(Toplevel* toplevel)" % (cls_type, enum_name(rc)))
            out.append("{")
            out.append("    return static_cast<%s>(libraryClass(toplevel, descriptor, %d));" % (cls_type, rc.index))
            out.append("}")
            out.append("inline Atom %s_new(Toplevel* toplevel, int32_t argc, Atom* argv)" % enum_name(rc))
            out.append("{")
            out.append("    return constructClass(%s_class(toplevel), argc, argv);" % enum_name(rc))
            out.append("}\n")

    out.append("// String constants of the block, by pool index, for poolString().")
    out.append("namespace strings {")
    for text, idx in pool_index_of("all-strings", None):
        if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", text):
            out.append("inline constexpr uint32_t k_%s = %d;" % (text, idx))
    out.append("} // namespace strings\n")
    out.append("} // namespace %s\n" % ns)

    out.append("// Bodies: one C++ function per method with a body, in declaration order.")
    for rm in lib.methods:
        if rm.role == "body":
            note = "" if rm.index in written else "  // not written yet"
            out.append("%s;%s" % (prototype(rm), note))
    out.append("")
    out.append("} // namespace tvmplus")
    return "\n".join(out) + "\n"


def _dispatch_constants(methods, prefix=""):
    out = []
    seen = set()
    for rm in methods:
        base = prefix + _accessor_name(rm.name) + {"getter": "_get", "setter": "_set"}.get(rm.kind, "")
        name = base
        if name in seen:
            name = "%s_ns%d" % (base, rm.trait_ns.kind)
        seen.add(name)
        out.append((name, rm.disp_id))
    return out


def _call_native(rm):
    args = [_param_name(n) for n, _, _ in rm.params]
    if rm.rest is not None:
        args += ["argv", "argc"]
    target = rm.cpp_name
    if rm.owner is None:
        return "toplevelOf(env)->%s(%s)" % (target, ", ".join(args))
    recv = receiver_type(rm)
    if recv in VALUE_INSTANCE_TYPES or recv == "Atom":
        return "%s::%s(%s)" % (rm.native_class, target, ", ".join(["self"] + args))
    return "self->%s(%s)" % (target, ", ".join(args))


def emit_thunks_source(lib, pool_index_of, written):
    ns = lib_namespace(lib)
    p = file_prefix(lib)
    out = [generated_banner(lib, "native handlers and thunks, invokers, generated bodies"),
           '#include "gen/%s/%sNatives.h"\n' % (lib.name, p),
           "namespace tvmplus {\n", "using namespace %s;\n" % ns]

    out.append("// ---- Natives: the handler takes the typed arguments; the thunk reads them")
    out.append("// from cells and applies the declared defaults of missing ones.\n")
    for rm in lib.native_methods():
        is_written = rm.index in written
        handler = native_handler_name(rm, is_written)
        thunk = native_thunk_name(rm, is_written)
        params = signature_params(rm)
        rtype = result_type(rm)
        out.append("// %s" % rm.where())
        out.append("%s %s(%s)" % (rtype, handler, ", ".join("%s %s" % q for q in params)))
        out.append("{")
        if is_written:
            call = _call_native(rm)
            out.append("    %s%s;" % ("" if rtype == "void" else "return ", call))
        else:
            out.append("    throwUnwrittenMethod(env, %s);" % c_string(rm.where()))
        out.append("}")
        out.append(_thunk(rm, thunk, handler, lib, pool_index_of))
    out.append("// ---- Compiled bodies: generated ones and stubs of unwritten ones.\n")
    for rm in lib.methods:
        if rm.role == "generated":
            out.append(_generated_body(lib, rm))
        elif rm.role == "body" and rm.index not in written:
            out.append("%s" % prototype(rm, rm.cpp_name + "_unwritten"))
            out.append("{")
            out.append("    throwUnwrittenMethod(env, %s);" % c_string(rm.where()))
            out.append("}\n")
    out.append("// ---- Per-signature invokers: cells in (defaults already applied by the")
    out.append("// caller), the method's compiled body called with its typed signature.\n")
    invokers = {}
    for rm in lib.methods:
        if rm.role not in ("body", "generated"):
            continue
        key = (result_type(rm), tuple(t for t, _ in signature_params(rm)))
        if key not in invokers:
            invokers[key] = "invoke_%d" % len(invokers)
            out.append(_invoker(invokers[key], key))
    out.append("namespace %s {" % ns)
    out.append("// The invoker of each method with a compiled body (null for the others).")
    out.append("const NativeThunk compiledInvokers[kMethodCount] = {")
    for rm in lib.methods:
        if rm.role in ("body", "generated"):
            key = (result_type(rm), tuple(t for t, _ in signature_params(rm)))
            out.append("    reinterpret_cast<NativeThunk>(&%s),  // %d" % (invokers[key], rm.index))
        else:
            out.append("    nullptr,  // %d" % rm.index)
    out.append("};")
    out.append("} // namespace %s\n" % ns)
    out.append("} // namespace tvmplus")
    return "\n".join(out) + "\n"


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


def _invoker(name, key):
    rtype, ptypes = key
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


def _generated_body(lib, rm):
    lines = ["%s" % prototype(rm), "{"]
    if rm.kind == "constructor":
        if rm.owner.base is not None:
            lines.append("    callSuperConstructor(env, %s, 0, nullptr);" % _self_atom(rm))
        else:
            lines.append("    (void)self;")
            lines.append("    (void)env;")
    elif rm.kind == "cinit":
        lines.append("    // Constants are stored by the slot initialiser before this runs.")
        lines.append("    (void)self;")
        lines.append("    (void)env;")
    elif rm.kind == "script-init":
        rs = rm.script
        for rc in rs.classes:
            lines.append("    initScriptClass(env, self, %d);  // %s" % (rc.index, rc.decl.qualified()))
        for call in rs.script_init_calls:
            lines.append("    callStaticMethod(env, %d, %d);  // %s" % (call.owner.index, call.disp_id, call.where()))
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
