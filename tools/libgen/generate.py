#!/usr/bin/env python3
"""Command line of the library generator.

    python3 tools/libgen/generate.py --name builtin --decls a.decl b.decl ...
        --out build/gen/builtin [--import other.decl ...] [--sources x.cpp ...]
        [--manifest classes.txt] [--script-per-class]

The first declaration file is the library's entry script. Writes, into --out:
<Name>.tqb (the block), <Name>.stub, <Name>Block.h, <Name>Tables.cpp,
<Name>Layouts.h, <Name>Common.h, one <Class>.h per class, <Name>Scripts.h,
<Name>Entries.h, <Name>Shells.h, <Name>Members.h, <Name>Thunks.cpp and <Name>Status.txt, and prints the count
of natives and bodies that are declared but not written. Files whose content
has not changed are left untouched, so that the build recompiles only what a
declaration change affects; generated headers of classes no longer declared
are removed.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from libgen.blockgen import BlockBuilder  # noqa: E402
from libgen.cppnames import file_prefix  # noqa: E402
from libgen.emit_block import emit_block_header, emit_layout_header, emit_tables_source  # noqa: E402
from libgen.emit_members import emit_members_header, members_header_name  # noqa: E402
from libgen.emit_natives import DEFAULT_SUPPORT_HEADER, emit_natives_headers, emit_thunks_source  # noqa: E402
from libgen.library import Library  # noqa: E402
from libgen.manifest import read_manifest  # noqa: E402
from libgen.model import DeclError  # noqa: E402
from libgen.outputs import write_if_changed  # noqa: E402
from libgen.parser import parse_script, split_per_class  # noqa: E402
from libgen.emit_shells import emit_shells_header, shells_header_name  # noqa: E402
from libgen.sources import find_class_definitions, find_written, find_written_shared  # noqa: E402
from libgen.stub import block_digest, make_stub  # noqa: E402
from libgen import tqb  # noqa: E402


class Generated:
    """Everything the generator makes for one library, in memory."""

    def __init__(self, lib, written, support_header=DEFAULT_SUPPORT_HEADER, classes_header=None, dependencies=(),
                 defined_classes=None, source_root=None):
        self.lib = lib
        self.defined_classes = defined_classes or {}
        self.source_root = source_root
        self.dependencies = list(dependencies)
        self.written = written
        self.support_header = support_header
        self.classes_header = classes_header or "runtime/%s/%sNativeClasses.h" % (lib.name, file_prefix(lib))
        builder = BlockBuilder(lib)
        self.block = builder.build()
        self.pool = builder.pool
        self.block_bytes = self.block.serialize()
        self.digest = block_digest(self.block_bytes)
        self.stub = make_stub(self.digest)
        natives = lib.native_methods()
        bodies = lib.body_methods()
        # A shared body counts once, as one body, whichever methods use it.
        shared = lib.shared_bodies
        self.counts = {
            "natives": len(natives),
            "bodies": len(bodies) + len(shared),
            "unwritten_natives": sum(1 for m in natives if m.index not in written),
            "unwritten_bodies": sum(1 for m in bodies if m.index not in written)
            + sum(1 for n in shared if n not in lib.written_shared),
        }

    def pool_index_of(self, kind, value):
        pool = self.pool
        if kind == "string":
            return pool.strings.index(value, 1)
        if kind == "namespace":
            for i, ns in enumerate(pool.namespaces):
                if ns is not None and ns.kind == tqb.NS_NAMESPACE and pool.strings[ns.name] == value:
                    return i
            raise KeyError(value)
        if kind == "all-strings":
            return [(s, i) for i, s in enumerate(pool.strings) if i > 0]
        raise KeyError(kind)

    def status_line(self):
        c = self.counts
        return ("libgen: %s library: %d classes, %d methods; %d of %d natives and %d of %d bodies "
                "declared but not written" % (self.lib.name, len(self.lib.classes), len(self.lib.methods),
                                              c["unwritten_natives"], c["natives"],
                                              c["unwritten_bodies"], c["bodies"]))

    def files(self):
        lib = self.lib
        p = file_prefix(lib)
        written = self.written
        files = {
            "%s.tqb" % p: self.block_bytes,
            "%s.stub" % p: self.stub,
            "%sBlock.h" % p: emit_block_header(lib, self.block_bytes, self.digest, self.stub, self.counts),
            "%sTables.cpp" % p: emit_tables_source(lib, self.block_bytes, self.digest, written,
                                                   self.classes_header, self.dependencies),
            "%sLayouts.h" % p: emit_layout_header(lib),
            "%sThunks.cpp" % p: emit_thunks_source(lib, self.pool_index_of, written, self.classes_header),
            "%sStatus.txt" % p: self.status_line() + "\n",
        }
        files.update(emit_natives_headers(lib, self.pool_index_of, written, self.support_header))
        files[members_header_name(lib)] = emit_members_header(lib)
        files[shells_header_name(lib)] = emit_shells_header(lib, self.defined_classes, self.source_root)
        return files


def generate(name, decls, imports=(), sources=(), support_header=DEFAULT_SUPPORT_HEADER, classes_header=None,
             dependencies=(), source_root=None, manifest=None, upper_imports=(), upper_manifest=None,
             script_per_class=False):
    imported = []
    if imports:
        imported.append(Library("import", [parse_script(path) for path in imports]))
    # A library over the imported one (the platform library over the builtin
    # one), for content that names both: its classes are resolved in its
    # manifest's order, as when it was generated.
    if upper_imports:
        upper = Library("upper", [parse_script(path) for path in upper_imports], imported,
                        read_manifest(upper_manifest) if upper_manifest else None)
        imported = [upper] + imported
    scripts = [parse_script(path) for path in decls]
    if script_per_class:
        scripts = [part for script in scripts for part in split_per_class(script)]
    lib = Library(name, scripts, imported,
                  read_manifest(manifest) if manifest else None)
    lib.written_shared = find_written_shared(lib, sources)
    return Generated(lib, find_written(lib, sources), support_header, classes_header, dependencies,
                     find_class_definitions(sources), source_root)




def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--name", required=True, help="library name (C++ namespace <name>lib)")
    ap.add_argument("--decls", nargs="+", required=True, help="declaration files, entry script first")
    ap.add_argument("--import", dest="imports", nargs="*", default=[],
                    help="declaration files of libraries this one names")
    ap.add_argument("--upper-import", dest="upper_imports", nargs="*", default=[],
                    help="declaration files of a library over the --import one, which this one names too")
    ap.add_argument("--upper-manifest", help="the class manifest of the --upper-import library")
    ap.add_argument("--sources", nargs="*", default=[], help="C++ sources that hold bodies and natives")
    ap.add_argument("--source-root", help="the folder includes are written from (the shells header includes "
                    "the headers that define native classes)")
    ap.add_argument("--out", required=True, help="output directory")
    ap.add_argument("--stamp", help="file touched after a successful run")
    ap.add_argument("--dependency", dest="dependencies", action="append", default=[],
                    help="a generated library whose block must be loaded before this one")
    ap.add_argument("--manifest", help="the class manifest: the number of every declared class and the "
                    "library's class count")
    ap.add_argument("--support-header", default=DEFAULT_SUPPORT_HEADER,
                    help="the VM header that declares what generated code uses")
    ap.add_argument("--classes-header", help="the header that defines the library's native classes "
                    "(default runtime/<name>/<Name>NativeClasses.h)")
    ap.add_argument("--script-per-class", action="store_true",
                    help="one script a class, each initialised when its class is first named (a library of many "
                    "classes of which a run uses few)")
    args = ap.parse_args(argv)
    try:
        gen = generate(args.name, args.decls, args.imports, args.sources, args.support_header,
                       args.classes_header, args.dependencies, args.source_root, args.manifest,
                       args.upper_imports, args.upper_manifest, args.script_per_class)
    except DeclError as e:
        print(str(e), file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    files = gen.files()
    for filename, content in files.items():
        write_if_changed(os.path.join(args.out, filename), content)
    # The output folder is the generator's own: a header it no longer makes
    # (a class removed or renamed) must not be found by an include.
    for filename in os.listdir(args.out):
        if filename.endswith(".h") and filename not in files:
            os.remove(os.path.join(args.out, filename))
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write(gen.status_line() + "\n")
    print(gen.status_line())
    return 0


if __name__ == "__main__":
    sys.exit(main())
