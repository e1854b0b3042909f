"""The public member names of a library's classes as C++ constants.

Bodies written by hand read, set and call members of other objects by their
public name, as script does, so that an override or a dynamic property
answers. Spelt as a string, a wrong name is only found when the day reaches
it; spelt as members::<Class>::<name>, it fails the build. Each class is a
struct of name constants (char arrays, so that they serve as a
C string or a string_view alike), one per public member it declares,
deriving from the struct of its base when the base is of the same library,
so a class's struct names what it inherits too. Where a body reaches a member
of whichever class an object is (every screen answers "updateScreen", every
station "isActive"), no one struct can be named: members::any holds each
public name of the library's classes once, so such a name is checked too.
"""

from libgen.cppnames import c_string, enum_name, file_prefix, generated_banner, identifier, lib_namespace
from libgen.model import FieldDecl, MethodDecl


def members_header_name(lib):
    return "%sMembers.h" % file_prefix(lib)


def _public_names(rc):
    """The names the class declares publicly, in declaration order, once each
    (a getter and its setter are one name)."""
    names = []
    for m in rc.decl.members:
        if isinstance(m, MethodDecl) and m.kind == "constructor":
            continue
        if not isinstance(m, (MethodDecl, FieldDecl)):
            continue
        if not rc.decl.is_interface and m.attrs.access != "public":
            continue
        if m.name not in names:
            names.append(m.name)
    return names


def _in_base_order(classes):
    """Each class after its base, so that a struct derives from one already
    defined; otherwise the library's own order."""
    own = set(id(c) for c in classes)
    done = set()
    out = []

    def place(c):
        if id(c) in done:
            return
        if c.base is not None and id(c.base) in own:
            place(c.base)
        done.add(id(c))
        out.append(c)

    for c in classes:
        place(c)
    return out


def emit_members_header(lib):
    ns = lib_namespace(lib)
    out = [generated_banner(lib, "the public member names of its classes")]
    out.append("#pragma once\n")
    out.append("namespace tvmplus::%s::members {\n" % ns)
    own = set(id(c) for c in lib.classes)
    for rc in _in_base_order(lib.classes):
        struct = enum_name(rc)
        base = ""
        if rc.base is not None and id(rc.base) in own:
            base = " : %s" % enum_name(rc.base)
        out.append("// %s" % rc.decl.dotted())
        out.append("struct %s%s {" % (struct, base))
        seen = set()
        for name in _public_names(rc):
            ident = identifier(name)
            # A member may not share its struct's name in C++.
            if ident == struct:
                ident += "_"
            if ident in seen:
                continue
            seen.add(ident)
            out.append("    static constexpr char %s[] = %s;" % (ident, c_string(name)))
        out.append("};\n")
    out.append("namespace any {")
    every = {}
    for rc in lib.classes:
        for name in _public_names(rc):
            every.setdefault(identifier(name), name)
    for ident in sorted(every):
        out.append("inline constexpr char %s[] = %s;" % (ident, c_string(every[ident])))
    out.append("} // namespace any\n")
    out.append("} // namespace tvmplus::%s::members" % ns)
    return "\n".join(out) + "\n"
