"""C++ that needs no VM type: the block's bytes, digest and stub, the class
manifest, the layout manifest (dispatch ids and slots as the VM will compute
them), and the tables of the compiled-block descriptor.

The tables source binds function pointers only when VH_LIBGEN_UNBOUND is not
defined; then it includes the VM-facing header (see emit_natives.py). Built
with VH_LIBGEN_UNBOUND, every function pointer is null and every native size
0, which is what tests of the rows' layout need before the VM exists."""

from . import tqb
import re

from .cppnames import byte_rows, c_string, camel, enum_name, file_prefix, generated_banner, lib_namespace
from .library import ns_key

STORAGE_CODE = {"atom": 0, "string": 1, "namespace": 2, "ref": 3, "int": 4, "uint": 5, "boolean": 6, "number": 7}
NS_KIND_NAME = {tqb.NS_PRIVATE: "private", tqb.NS_NAMESPACE: "namespace", tqb.NS_PACKAGE: "public",
                tqb.NS_PACKAGE_INTERNAL: "internal", tqb.NS_PROTECTED: "protected",
                tqb.NS_STATIC_PROTECTED: "staticprotected"}
DISPATCH_KIND = {"method": 1, "getter": 5, "setter": 6}


def package_names(lib):
    names = set()
    for rc in lib.classes:
        names.add(rc.decl.package)
    for rs in lib.scripts:
        for m in rs.functions:
            names.add(m.decl.package)
        for f in rs.fields:
            names.add(f.package)
    return sorted(n for n in names if n)


def method_flag(rm):
    """Per-method flag of the descriptor: positive when the compiled form
    takes the argument vector (rest parameters or the arguments object)."""
    return 1 if rm.role in ("body", "generated") and (rm.rest is not None or rm.needs_arguments) else 0


def emit_block_header(lib, block_bytes, digest, stub, counts):
    ns = lib_namespace(lib)
    p = file_prefix(lib)
    out = [generated_banner(lib, "block, digest, stub, manifests and tables"), "#pragma once\n",
           "#include <cstddef>", "#include <cstdint>\n",
           '#include "runtime/vm/exec/CompiledBlockDescriptor.h"',
           '#include "runtime/vm/exec/NativeClassEntry.h"',
           '#include "runtime/vm/exec/NativeMethodEntry.h"\n',
           "namespace tvmplus::%s {\n" % ns]
    out.append("inline constexpr std::size_t kBlockSize = %d;" % len(block_bytes))
    out.append("inline constexpr uint32_t kMethodCount = %d;" % len(lib.methods))
    out.append("inline constexpr uint32_t kClassCount = %d;" % len(lib.classes))
    out.append("inline constexpr uint32_t kScriptCount = %d;" % len(lib.scripts))
    out.append("inline constexpr uint32_t kNativeMethodCount = %d;" % len(lib.native_methods()))
    out.append("inline constexpr uint32_t kNativeClassCount = %d;" % sum(1 for c in lib.classes if c.native))
    out.append("// Declared but not yet written in C++: each raises an error when called.")
    out.append("inline constexpr uint32_t kUnwrittenNativeCount = %d;" % counts["unwritten_natives"])
    out.append("inline constexpr uint32_t kUnwrittenBodyCount = %d;\n" % counts["unwritten_bodies"])
    out.append("inline constexpr uint8_t kDigest[CompiledBlockDescriptor::kDigestSize] = {\n%s\n};"
               % byte_rows(digest))
    out.append("// What a movie carries in place of the block: version word 0, then the digest.")
    out.append("inline constexpr uint8_t kStub[24] = {\n%s\n};\n" % byte_rows(stub))
    out.append("extern const uint8_t kBlock[kBlockSize];")
    out.append("extern const CompiledMethodProc compiledMethods[kMethodCount];")
    out.append("extern const int32_t methodFlags[kMethodCount];")
    out.append("extern const ActivationInitEntry activationInits[kMethodCount];")
    out.append("extern const NativeMethodEntry nativeMethods[kNativeMethodCount + 1];")
    out.append("extern const NativeClassEntry nativeClasses[kNativeClassCount + 1];")
    out.append("extern const char* const packageNames[];")
    out.append("// Mutable: the loader appends to its pool list.")
    out.append("extern CompiledBlockDescriptor descriptor;\n")

    out.append("// Class indices, fixed by declaration order; other code names classes by them.")
    out.append("enum class %sClass : uint32_t {" % p)
    for rc in lib.classes:
        out.append("    %s = %d," % (enum_name(rc), rc.index))
    out.append("};\n")
    out.append("// The same numbers as plain constants, for calls and tables that take one")
    out.append("// (Toplevel::raiseBuiltinError, forwardCall).")
    out.append("namespace classes {")
    for rc in lib.classes:
        out.append("inline constexpr uint32_t %s = %d;" % (enum_name(rc), rc.index))
    out.append("} // namespace classes\n")
    out.append("struct ClassManifestEntry {")
    out.append("    const char* qualifiedName;  // package:Name, or Name at top level")
    out.append("    uint32_t index;")
    out.append("    bool isInterface;")
    out.append("};\n")
    out.append("inline constexpr ClassManifestEntry kClassManifest[kClassCount] = {")
    for rc in lib.classes:
        out.append("    {%s, %d, %s}," % (c_string(rc.decl.qualified()), rc.index,
                                         "true" if rc.is_interface() else "false"))
    out.append("};\n")
    out.append("} // namespace tvmplus::%s" % ns)
    return "\n".join(out) + "\n"


def emit_layout_header(lib):
    """Dispatch ids and slot layouts as the generator computed them, in plain
    data, for tests that compare them with what the VM computes on loading."""
    ns = lib_namespace(lib)
    p = file_prefix(lib)
    out = [generated_banner(lib, "dispatch ids and slot layouts"), "#pragma once\n",
           "#include <cstdint>\n", '#include "gen/%s/%sBlock.h"\n' % (lib.name, p),
           "namespace tvmplus::%s {\n" % ns,
           "// kind: 1 method, 5 getter, 6 setter (binding kinds); ns: the URI, kind",
           "// 0x05 private, 0x08 namespace, 0x16 public, 0x17 internal, 0x18 protected.",
           "struct DispatchRow {", "    uint32_t classIndex;", "    bool classSide;",
           "    const char* name;", "    const char* nsUri;", "    uint8_t nsKind;", "    uint8_t kind;",
           "    uint32_t id;", "    uint32_t methodIndex;", "};\n",
           "// storage: 0 atom, 1 String, 2 Namespace, 3 object, 4 int, 5 uint, 6 Boolean, 7 Number;",
           "// offset: bytes from the start of the class's own slot area.",
           "struct SlotRow {", "    uint32_t classIndex;", "    bool classSide;", "    const char* name;",
           "    uint32_t slotIndex;", "    uint8_t storage;", "    uint32_t offset;", "};\n",
           "struct ClassLayout {", "    uint32_t constructorIndex;  // method index of the instance initialiser",
           "    uint32_t classInitIndex;  // method index of the class initialiser",
           "    uint32_t methodCount;  // dispatch ids, inherited ones included",
           "    uint32_t slotCount;  // slots, inherited ones included",
           "    uint32_t ownSlotAreaSize;", "    uint32_t classMethodCount;", "    uint32_t classSlotAreaSize;",
           "};\n"]
    rows = []
    for rc in lib.classes:
        for side, methods in ((False, rc.instance_methods), (True, rc.static_methods)):
            for rm in methods:
                rows.append("    {%d, %s, %s, %s, 0x%02x, %d, %d, %d}," % (
                    rc.index, "true" if side else "false", c_string(rm.name), c_string(rm.trait_ns.uri),
                    rm.trait_ns.kind, DISPATCH_KIND[rm.kind], rm.disp_id, rm.index))
    out.append("inline constexpr DispatchRow kDispatchRows[] = {\n%s\n};\n" % "\n".join(rows))
    rows = []
    for rc in lib.classes:
        for side, slots in ((False, rc.slots), (True, rc.static_slots)):
            for s in slots:
                rows.append("    {%d, %s, %s, %d, %d, %d}," % (rc.index, "true" if side else "false",
                                                             c_string(s.name), s.index,
                                                             STORAGE_CODE[s.storage], s.offset))
    out.append("inline constexpr SlotRow kSlotRows[] = {\n%s\n};\n" % ("\n".join(rows) or "    {0, false, nullptr, 0, 0, 0},"))
    out.append("inline constexpr ClassLayout kClassLayouts[kClassCount] = {")
    for rc in lib.classes:
        out.append("    {%d, %d, %d, %d, %d, %d, %d},  // %s" % (rc.iinit.index, rc.cinit.index, rc.method_count, rc.slot_count, rc.own_area_size,
                                                      rc.static_method_count, rc.static_area_size,
                                                      rc.decl.qualified()))
    out.append("};\n")
    out.append("} // namespace tvmplus::%s" % ns)
    return "\n".join(out) + "\n"


def _native_row_flags(rc):
    info = rc.native
    cls_flags = 0
    if info.get("classgc") == "exact":
        cls_flags |= 0x01
    if info.get("construct") == "override":
        cls_flags |= 0x02
    if info.get("construct") in ("none", "native"):
        cls_flags |= 0x04
    inst_flags = 0x01 if info.get("gc") == "exact" else 0
    restricted = 0x01 if info.get("restricted") == "true" else 0
    return cls_flags, inst_flags, restricted


def emit_tables_source(lib, block_bytes, digest, written, classes_header, dependencies=()):
    from .emit_natives import class_creator_name, native_handler_name, native_thunk_name, slots_struct_name
    ns = lib_namespace(lib)
    p = file_prefix(lib)
    out = [generated_banner(lib, "the descriptor and its tables"),
           '#include "gen/%s/%sBlock.h"\n' % (lib.name, p),
           "#include <cstddef>\n",
           "#if defined(VH_LIBGEN_UNBOUND)",
           "// No VM yet: every function pointer is null and every native size 0.",
           "#define VH_LIBGEN_FN(type, symbol) nullptr",
           "#define VH_LIBGEN_SIZE(expr) 0",
           "#else",
           '#include "gen/%s/%sEntries.h"' % (lib.name, p),
           '#include "%s"' % classes_header,
           "// Native classes have virtual functions; offsetof on them is supported by",
           "// the compilers we build with, and it is what the loader reads.",
           '#pragma GCC diagnostic ignored "-Winvalid-offsetof"',
           "// Through void(*)(): each table stores functions of many signatures.",
           "#define VH_LIBGEN_FN(type, symbol) reinterpret_cast<type>(reinterpret_cast<void (*)()>(&symbol))",
           "#define VH_LIBGEN_SIZE(expr) (expr)",
           "#endif\n",
           ]
    for dep in dependencies:
        out.append('#include "gen/%s/%sBlock.h"' % (dep, camel(dep)))
    out.append("\nnamespace tvmplus::%s {\n" % ns)
    out.append("alignas(16) const uint8_t kBlock[kBlockSize] = {\n%s\n};\n" % byte_rows(block_bytes))
    if dependencies:
        out.append("// Blocks loaded into a core before this one.")
        out.append("const CompiledBlockDescriptor* const dependencies[] = {")
        for dep in dependencies:
            out.append("    &%slib::descriptor," % re.sub(r"[^A-Za-z0-9_]", "_", dep))
        out.append("};\n")
    out.append("const CompiledMethodProc compiledMethods[kMethodCount] = {")
    for rm in lib.methods:
        if rm.role in ("body", "generated"):
            sym = rm.cpp_name  # an unwritten body's stub has its name
            out.append("    VH_LIBGEN_FN(CompiledMethodProc, %s),  // %d" % (sym, rm.index))
        else:
            out.append("    nullptr,  // %d %s" % (rm.index, rm.role))
    out.append("};\n")
    out.append("const int32_t methodFlags[kMethodCount] = {\n    %s\n};\n"
               % ", ".join(str(method_flag(rm)) for rm in lib.methods))
    out.append("// No method of a declared library needs an activation of its own.")
    out.append("const ActivationInitEntry activationInits[kMethodCount] = {")
    for rm in lib.methods:
        out.append("    {-1, 0, nullptr},")
    out.append("};\n")
    out.append("const NativeMethodEntry nativeMethods[kNativeMethodCount + 1] = {")
    for rm in lib.native_methods():
        out.append("    {VH_LIBGEN_FN(NativeHandler, %s), 0, VH_LIBGEN_FN(NativeThunk, %s), %d, 0},  // %s" % (
            native_handler_name(rm, rm.index in written), native_thunk_name(rm, rm.index in written),
            rm.index, rm.where()))
    out.append("    {nullptr, 0, nullptr, NativeMethodEntry::kEndOfTable, 0},")
    out.append("};\n")
    out.append("const NativeClassEntry nativeClasses[kNativeClassCount + 1] = {")
    for rc in lib.classes:
        if not rc.native:
            continue
        cls_flags, inst_flags, restricted = _native_row_flags(rc)
        info = rc.native
        class_size = "VH_LIBGEN_SIZE(sizeof(%s))" % info["cls"]
        class_slots = ("VH_LIBGEN_SIZE(offsetof(%s, m_slots))" % info["cls"]) if rc.static_slots else "0"
        inst = info.get("instance")
        if inst and inst not in ("double", "int32_t", "uint32_t", "bool", "String", "Namespace"):
            inst_size = "VH_LIBGEN_SIZE(sizeof(%s))" % inst
            owned = rc.owned_native_instance()
            inst_slots = ("VH_LIBGEN_SIZE(offsetof(%s, m_slots))" % owned) if owned and rc.slots else "0"
        else:
            inst_size, inst_slots = "0", "0"
        out.append("    {VH_LIBGEN_FN(CreateClassClosureProc, %s), %d, %s, %s, %s, %s, 0x%02x, 0x%02x, 0x%02x, 0},  // %s" % (
            class_creator_name(rc), rc.index, class_size, class_slots, inst_size, inst_slots,
            cls_flags, inst_flags, restricted, rc.decl.qualified()))
    out.append("    {nullptr, NativeClassEntry::kEndOfTable, 0, 0, 0, 0, 0, 0, 0, 0},")
    out.append("};\n")
    out.append("const char* const packageNames[] = {")
    for name in package_names(lib):
        out.append("    %s," % c_string(name))
    out.append("    nullptr,")
    out.append("};\n")
    out.append("CompiledBlockDescriptor descriptor = {")
    out.append("    {%s}," % ", ".join("0x%02x" % b for b in digest))
    out.append("    0,")
    out.append("    kBlock,")
    out.append("    kBlockSize,")
    out.append("    nullptr,  // no debugger records")
    out.append("    compiledMethods,")
    out.append("    kMethodCount,")
    out.append("    methodFlags,")
    out.append("#if defined(VH_LIBGEN_UNBOUND)")
    out.append("    nullptr,")
    out.append("#else")
    out.append("    compiledInvokers,")
    out.append("#endif")
    out.append("    0,")
    out.append("    activationInits,")
    if dependencies:
        out.append("    dependencies,")
        out.append("    %d," % len(dependencies))
    else:
        out.append("    nullptr,  // no dependencies")
        out.append("    0,")
    out.append("    {0, 0, 0, 0},")
    out.append("    nullptr,")
    out.append("    nullptr,")
    out.append("    nullptr,")
    out.append("};\n")
    out.append("} // namespace tvmplus::%s" % ns)
    return "\n".join(out) + "\n"
