#!/usr/bin/env python3
"""Fails on an #include that runs up the build order.

The one list is the order in which the top-level CMakeLists.txt adds its
folders (add_subdirectory, and the folders of its foreach lists). Each
folder's own CMakeLists.txt says which files belong to which target:

  vh_add_library(<target> DIRS ...)   those folders belong to <target>; the
                                      rest of a folder that makes a library
                                      belongs to its first library
  vh_add_tests(... DIRS ... DEPS ...) test folders sit at their highest DEPS
  vh_add_fuzz_target(... DEPS ...)    a fuzz source sits at its highest DEPS
  vh_add_benchmarks(<sub> DEPS ...)   bench/<sub> sits at its highest DEPS
  vh_generate_library(<name> ... CLASSES_HEADER <h>)
                                      gen/<name> sits with the header that
                                      defines the library's native classes,
                                      except its block and layouts (data the
                                      VM loads: <Name>Block.h, <Name>Layouts.h)
  ${PROJECT_BINARY_DIR}/gen/<dir>     other generated folders sit with the
                                      first folder that names them

A file may include only files of its own target and of targets added before
it. A file that no target owns (a folder that makes no library, such as
bench/ or tools/fuzz/) may include what its folder's place allows, and is as
high, for those that include it, as the highest file it includes. Folders
that no CMakeLists.txt adds are above everything. Prints each offending
include with its file and line and exits 1; exits 0 when there is none.
"""

import os
import re
import sys

SKIP_DIRS = {".git", "build", "node_modules", "__pycache__"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
CALL = re.compile(r"\b(add_subdirectory|foreach|vh_add_library|vh_add_tests|vh_add_fuzz_target|vh_add_benchmarks"
                  r"|vh_generate_library)\s*\(", re.I)
GEN_DIR = re.compile(r"\$\{PROJECT_BINARY_DIR\}/(gen/[A-Za-z0-9_]+)/")
KEYWORDS = {"DIRS", "DEPS", "SYSTEM_LIBS", "SOURCE", "SEEDS", "DEPENDS", "DECLS", "INCLUDES", "IMPORTS", "SOURCES",
            "MANIFEST", "SUPPORT_HEADER", "CLASSES_HEADER", "DEPENDENCIES"}
TOP = (10**9, 0)


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] if not line.lstrip().startswith("#") else "" for line in text.split("\n"))


def calls(text):
    """(name, [arguments]) of the calls the check reads, in text order."""
    text = strip_comments(text)
    for m in CALL.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield m.group(1).lower(), text[m.end():i - 1].split()


def keyword_args(args):
    """Leading words, and the words after each keyword."""
    lead, named, key = [], {}, None
    for arg in args:
        if arg in KEYWORDS:
            key = arg
            named.setdefault(key, [])
        elif key:
            named[key].append(arg)
        else:
            lead.append(arg)
    return lead, named


def norm(path):
    return os.path.normpath(path).replace(os.sep, "/")


def folder_path(folder, arg):
    """A CMake path argument as a path from the repository root."""
    for var in ("${CMAKE_CURRENT_SOURCE_DIR}/", "${PROJECT_SOURCE_DIR}/"):
        if arg.startswith(var):
            return norm(arg[len(var):] if var.startswith("${PROJECT") else os.path.join(folder, arg[len(var):]))
    return norm(os.path.join(folder, arg))


def build_order(root):
    """The folders the top-level CMakeLists.txt adds, in order."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    order, loop = [], []
    for name, args in calls(text):
        if name == "foreach":
            loop = [a for a in args[1:] if a not in ("IN", "ITEMS", "LISTS")]
        elif name == "add_subdirectory":
            folders = loop if args and args[0].startswith("${") else args[:1]
            order += [f for f in folders if os.path.exists(os.path.join(root, f, "CMakeLists.txt"))]
    return order


class Layout:
    def __init__(self, root):
        self.root = root
        self.order = build_order(root)
        self.targets = {}   # target -> rank
        self.claims = []    # (prefix, rank or deps, strength)
        self.gen_libraries = []
        self.gen_mentions = {}
        self.folder_rank = {}
        pending = []
        for index, folder in enumerate(self.order):
            self.folder_rank[folder] = (index, 0)
            with open(os.path.join(root, folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = f.read()
            made = 0
            for name, args in calls(text):
                lead, named = keyword_args(args)
                if name == "vh_add_library":
                    made += 1
                    rank = (index, made)
                    self.targets[lead[0]] = rank
                    if made == 1:
                        self.claims.append((folder + "/", rank, 1))
                    for d in named.get("DIRS", []):
                        self.claims.append((folder_path(folder, d) + "/", rank, 2))
                elif name == "vh_add_tests":
                    for d in named.get("DIRS", []):
                        pending.append((folder_path(folder, d) + "/", named.get("DEPS", []), folder))
                elif name == "vh_add_fuzz_target":
                    source = named.get("SOURCE", ["fuzz/%sFuzz.cpp" % lead[1]])[0]
                    pending.append((folder_path(folder, source), named.get("DEPS", []), folder))
                elif name == "vh_add_benchmarks":
                    pending.append((folder_path(folder, lead[0]) + "/", named.get("DEPS", []), folder))
                elif name == "vh_generate_library":
                    header = named.get("CLASSES_HEADER", [None])[0]
                    self.gen_libraries.append((lead[0], header, folder))
            for gen in GEN_DIR.findall(text):
                self.gen_mentions.setdefault(gen + "/", folder)
        for prefix, deps, folder in pending:
            ranks = [self.targets[d] for d in deps if d in self.targets]
            self.claims.append((prefix, max(ranks) if ranks else self.folder_rank[folder], 3))
        for gen, folder in self.gen_mentions.items():
            self.claims.append((gen, self.owner_rank(folder + "/x") or self.folder_rank[folder], 1))
        for name, header, folder in self.gen_libraries:
            rank = self.owner_rank(header) if header else None
            self.claims.append(("gen/%s/" % name, rank or self.folder_rank[folder], 2))
            prefix = name[0].upper() + name[1:]
            vm = self.targets.get("vh_vm")
            if vm and name == "builtin":
                for data in ("Block.h", "Layouts.h"):
                    self.claims.append(("gen/%s/%s%s" % (name, prefix, data), vm, 4))

    def owner_rank(self, path):
        """The rank of the target that owns path, or None."""
        best = None
        for prefix, rank, strength in self.claims:
            if path.startswith(prefix) or path == prefix:
                key = (len(prefix), strength)
                if best is None or key > best[0]:
                    best = (key, rank)
        return best[1] if best else None

    def place(self, path):
        """What a file with no owner may include: its nearest added folder's place."""
        folder = os.path.dirname(path)
        while folder:
            if folder in self.folder_rank:
                return self.folder_rank[folder]
            folder = os.path.dirname(folder)
        return TOP


def sources(root):
    for dirpath, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".inc")):
                yield norm(os.path.relpath(os.path.join(dirpath, name), root))


def check(root):
    layout = Layout(root)
    includes = {}
    for path in sources(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        includes[path] = [(text.count("\n", 0, m.start()) + 1, m.group(1)) for m in INCLUDE.finditer(text)
                          if m.group(1).startswith("gen/") or os.path.exists(os.path.join(root, m.group(1)))]

    computed = {}

    def rank_of(path, seen=()):
        """A file's height for those that include it."""
        owned = layout.owner_rank(path)
        if owned is not None:
            return owned
        if path in computed:
            return computed[path]
        if path in seen:
            return (-1, 0)
        rank = max([rank_of(target, seen + (path,)) for _, target in includes.get(path, [])] or [(-1, 0)])
        computed[path] = rank
        return rank

    faults = []
    for path, found in includes.items():
        own = layout.owner_rank(path)
        if own is None:
            own = layout.place(path)
        for line, target in found:
            if rank_of(target) > own:
                faults.append("%s:%d: includes %s, which builds later" % (path, line, target))
    return faults, len(includes)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults, files = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("check_layers: %d include(s) run up the build order" % len(faults))
        return 1
    print("check_layers: %d files, no include runs up the build order" % files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
