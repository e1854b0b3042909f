#!/usr/bin/env python3
"""Fails on an #include that runs up the layer order.

The layers, bottom first (a file may include its own layer and those below):
  0  runtime/gc/platform, runtime/gc/os   the operating system: clocks, locks,
                                           memory, threads
  1  runtime/gc                           page heap, FixedMalloc, collector
  2  runtime/vm (core and exec, one layer) the script VM; gen/errors and
                                           gen/number; the
                                           builtin library's block and tables
                                           (BuiltinBlock.h, BuiltinLayouts.h:
                                           data the VM loads)
  2.5 runtime/workers                      threads, safepoints, isolates
  3  runtime/builtins                      the builtin classes; the rest of
                                           gen/builtin; the VM's demonstration
                                           (runtime/vm/exec/tests/demo), which
                                           runs with the builtin classes
  4  everything else (tools, bench, later subsystems), and
     runtime/builtins/sharedobjects, which serves the legacy objects and
     the player above the builtin classes
A folder's tests/ belong to its layer. Prints each offending include with its
file and line and exits 1; exits 0 when there is none.
"""

import os
import re
import sys

LAYERS = [
    (0, ("runtime/gc/platform/", "runtime/gc/os/")),
    (2, ("runtime/vm/", "gen/errors/", "gen/number/", "gen/vmtest/", "gen/builtin/BuiltinBlock.h", "gen/builtin/BuiltinLayouts.h")),
    (1, ("runtime/gc/",)),
    (2.5, ("runtime/workers/",)),
    (3, ("runtime/builtins/", "gen/builtin/", "runtime/vm/exec/tests/demo/")),
    (4, ("runtime/builtins/sharedobjects/",)),
]
TOP = 4
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    best = None
    for layer, prefixes in LAYERS:
        for prefix in prefixes:
            if path.startswith(prefix) and (best is None or len(prefix) > best[1]):
                best = (layer, len(prefix))
    return best[0] if best else TOP


def check(root):
    faults = []
    for folder in ("runtime", "tools", "bench"):
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                own = layer_of(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    if layer_of(target) > own:
                        line = text.count("\n", 0, m.start()) + 1
                        faults.append("%s:%d: includes %s, a layer above it" % (path, line, target))
    return faults


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("check_layers: %d include(s) run up the layer order" % len(faults))
        return 1
    print("check_layers: no include runs up the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
