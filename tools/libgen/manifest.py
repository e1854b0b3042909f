"""A library's class manifest: the number of every declared class.

A manifest file holds one line "count N" (the library's class count) and one
line "NUMBER qualified.Name" per declared class; '#' starts a comment. The
library then places each class at its number instead of at its place in
declaration order, and fills every number no class takes with a reserved
class that defines nothing, so that the class count and the numbers native
code relies on hold whatever is declared so far."""

from .model import DeclError, Loc
from .parser import parse_text

# The package of the reserved classes: internal, so no script names them.
RESERVED_PACKAGE = "vexa.reserved"


class Manifest:
    def __init__(self, path, count, numbers, locs):
        self.path = path
        self.count = count
        self.numbers = numbers  # dotted class name -> class number
        self.locs = locs  # dotted class name -> Loc of its line


def parse_manifest_text(text, path="<manifest>"):
    count = None
    numbers, locs, taken = {}, {}, {}
    for lineno, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        loc = Loc(path, lineno, 1)
        words = line.split()
        if len(words) != 2:
            raise DeclError(loc, "a manifest line is 'count N' or 'NUMBER qualified.Name'")
        if words[0] == "count":
            if count is not None or not words[1].isdigit():
                raise DeclError(loc, "one 'count N' line, N a number")
            count = int(words[1])
            continue
        if not words[0].isdigit():
            raise DeclError(loc, "a class number is a decimal number, not %r" % words[0])
        number, name = int(words[0]), words[1]
        if number in taken:
            raise DeclError(loc, "class number %d is used twice (%s and %s)" % (number, taken[number], name))
        if name in numbers:
            raise DeclError(loc, "%s is listed twice" % name)
        taken[number] = name
        numbers[name] = number
        locs[name] = loc
    if count is None:
        raise DeclError(Loc(path, 1, 1), "the manifest has no 'count N' line")
    for name, number in numbers.items():
        if number >= count:
            raise DeclError(locs[name], "class number %d of %s is not below the count %d" % (number, name, count))
    return Manifest(path, count, numbers, locs)


def read_manifest(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise DeclError(None, "cannot read %s: %s" % (path, e.strerror))
    return parse_manifest_text(text, path)


# Reserved classes per script: a script's global object holds a slot per
# class, and a global of more than about 240 slots would be a large object.
RESERVED_PER_SCRIPT = 128


def reserved_scripts(manifest, path="<reserved>"):
    """Scripts declaring the reserved class of every number that no class
    takes, in number order; none when every number is taken."""
    free = sorted(set(range(manifest.count)) - set(manifest.numbers.values()))
    scripts = []
    for first in range(0, len(free), RESERVED_PER_SCRIPT):
        lines = ["package %s {" % RESERVED_PACKAGE]
        lines += ["    internal final class Reserved%d { }" % n for n in free[first:first + RESERVED_PER_SCRIPT]]
        lines.append("}")
        script = parse_text("\n".join(lines), path)
        script.name = "reserved%d" % len(scripts)
        scripts.append(script)
    return scripts


def place_classes(manifest, class_decls, reserved_classes):
    """class_decls ordered by their numbers, the reserved classes in the
    gaps. A declared class the manifest does not list, or a listed class
    that nothing declares, is an error."""
    by_number = [None] * manifest.count
    for decl in class_decls:
        number = manifest.numbers.get(decl.dotted())
        if number is None:
            raise DeclError(decl.loc, "class %s is not in the class manifest %s" % (decl.dotted(), manifest.path))
        by_number[number] = decl
    declared = {d.dotted() for d in class_decls}
    for name in manifest.numbers:
        if name not in declared:
            raise DeclError(manifest.locs[name], "the manifest lists %s, which nothing declares" % name)
    free = iter(reserved_classes)
    return [d if d is not None else next(free) for d in by_number]
