"""The native classes the declarations name that no header defines yet: a
shell for each, the least class the generated code compiles against, and
the includes of the headers that define the others.

A class shell derives from ClassClosure, or from its base class's native
class where the base is a native class other than the root's (the error
classes: through the base's SubclassBase when it names one); it takes its
generated static slots as m_slots. An instance shell derives from its base
class's native instance class, else ScriptObject, and takes its slots. A
written class replaces its shell by being defined in a header among the
scanned sources; a definition the scan missed meets its shell in the same
translation unit and fails the build.
"""

import os

from .cppnames import class_header_name, generated_banner, lib_namespace
from .emit_natives import class_slots_struct_name, slots_struct_name
from .library import VALUE_INSTANCE_TYPES

_NOT_CLASSES = VALUE_INSTANCE_TYPES + ("String", "Namespace")


def shells_header_name(lib):
    from .cppnames import file_prefix
    return "%sShells.h" % file_prefix(lib)


def _instance_base(rc):
    for c in rc.ancestors():
        inst = c.native.get("instance") if c.native else None
        if inst and inst not in _NOT_CLASSES:
            return inst
    return "ScriptObject"


def _class_base(rc, root):
    base = rc.base
    # The root class (Object) may be imported from another library, so it
    # is the class without a base, not this library's first class.
    is_root = base is root or (base is not None and base.base is None)
    if base is not None and not is_root and base.native and base.native.get("cls"):
        return "ShellBaseOf<%s>" % base.native["cls"]
    return "ClassClosure"


def emit_shells_header(lib, defined, source_root=None):
    """defined: native class name -> the header that defines it."""
    ns = lib_namespace(lib)
    root = lib.classes[0] if lib.classes else None
    includes = set()
    shells = []  # (kind, rc, name)
    seen = set()
    for rc in lib.classes:
        if not rc.native:
            continue
        for kind in ("instance", "cls"):
            name = rc.native.get(kind)
            if not name or name in _NOT_CLASSES or "::" in name or name in seen:
                continue
            seen.add(name)
            if name in defined:
                path = defined[name]
                if source_root:
                    path = os.path.relpath(path, source_root)
                includes.add(path.replace(os.sep, "/"))
            else:
                shells.append((kind, rc, name))
    # Classes that only hold natives of package functions or shared
    # algorithms get no shell; their headers are included when written.
    for rm in lib.native_methods():
        name = rm.native_class
        if name in seen or name not in defined:
            continue
        seen.add(name)
        path = defined[name]
        if source_root:
            path = os.path.relpath(path, source_root)
        includes.add(path.replace(os.sep, "/"))
    out = [generated_banner(lib, "shells of the native classes no header defines"), "#pragma once\n"]
    out.extend('#include "%s"' % p for p in sorted(includes))
    out.append("")
    headers = sorted({class_header_name(rc) for _, rc, _ in shells})
    out.extend('#include "gen/%s/%s"' % (lib.name, h) for h in headers)
    out.append("\nnamespace tvmplus {\n")
    out.append("// The class a shell of a subclass derives from: Base, or Base::SubclassBase")
    out.append("// where the base's native class names one. Every library's shells header")
    out.append("// defines it; the first one included does.")
    out.append("#ifndef VH_LIBGEN_SHELL_BASE")
    out.append("#define VH_LIBGEN_SHELL_BASE")
    out.append("template <class Base>")
    out.append("struct ShellBase {")
    out.append("    using type = Base;")
    out.append("};")
    out.append("template <class Base>")
    out.append("    requires requires { typename Base::SubclassBase; }")
    out.append("struct ShellBase<Base> {")
    out.append("    using type = typename Base::SubclassBase;")
    out.append("};")
    out.append("template <class Base>")
    out.append("using ShellBaseOf = typename ShellBase<Base>::type;")
    out.append("#endif\n")
    # A class shell that another class shell derives from cannot be final.
    shell_bases = set()
    for rc in lib.classes:
        if rc.native and rc.native.get("cls"):
            base = _class_base(rc, root)
            if base.startswith("ShellBaseOf<"):
                shell_bases.add(base[len("ShellBaseOf<"):-1])
    # Nor can an instance shell that another instance shell derives from.
    instance_bases = {_instance_base(rc) for kind, rc, _ in shells if kind == "instance"}
    # Instance shells first: a class shell names its instance class.
    for kind, rc, name in sorted(shells, key=lambda s: s[0] != "instance"):
        out.append("// %s of %s" % ("Instances" if kind == "instance" else "The class object", rc.decl.qualified()))
        if kind == "instance":
            base = _instance_base(rc)
            final = "" if name in instance_bases else " final"
            out.append("class %s%s : public %s {" % (name, final, base))
            out.append("public:")
            out.append("    using %s::%s;" % (base, base))
            if rc.slots and rc.owned_native_instance() == name:
                out.append("    %s::%s m_slots{};" % (ns, slots_struct_name(rc)))
        else:
            base = _class_base(rc, root)
            final = "" if name in shell_bases else " final"
            out.append("class %s%s : public %s {" % (name, final, base))
            out.append("public:")
            out.append("    explicit %s(VTable* cvtable) : %s(cvtable) {}" % (name, base))
            inst = rc.native.get("instance")
            if inst and inst not in _NOT_CLASSES and "::" not in inst:
                out.append("    using InstanceType = %s;" % inst)
            if rc.static_slots:
                out.append("    %s::%s m_slots{};" % (ns, class_slots_struct_name(rc)))
        out.append("};\n")
    out.append("} // namespace tvmplus")
    return "\n".join(out) + "\n"
