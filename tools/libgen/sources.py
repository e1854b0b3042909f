"""Finds which declared methods already have C++ definitions.

A body counts as written when one of the given sources defines a function
of its name (the name, a parameter list, then a '{'). A native counts as
written when its C++ member is defined, either out of line
(`Cls::member(...) {`) or inside the body of `class Cls` / `struct Cls`.
This only decides what the generated tables point to and what the build
reports: a written body whose signature does not match its prototype still
fails to link, because the tables take the prototype's address."""

import re

_COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
_STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')


def _clean(text):
    return _STRING.sub('""', _COMMENT.sub(" ", text))


def _after_params(text, open_paren):
    """Index just after the parameter list that starts at open_paren, or -1."""
    depth = 0
    for i in range(open_paren, len(text)):
        c = text[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return i + 1
    return -1


_TRAILER = re.compile(r"\s*(?:const\s*|noexcept\s*|override\s*|final\s*|->\s*[\w:<>*& ]+\s*)*\{")


_CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
_QUALIFIED_CALL = re.compile(r"\b([A-Za-z_]\w*)\s*::\s*([A-Za-z_]\w*)\s*\(")


def _is_definition(text, match):
    end = _after_params(text, match.end() - 1)
    return end > 0 and _TRAILER.match(text, end) is not None


def _defined_names(text):
    """Every name a function definition in text bears (`name(...) {`,
    qualified or not)."""
    return {m.group(1) for m in _CALL.finditer(text) if _is_definition(text, m)}


def _class_bodies(text, cls):
    """(body, base class names) of each definition of `class cls` / `struct cls`."""
    for m in re.finditer(r"\b(?:class|struct)\s+%s\b([^;{]*)\{" % re.escape(cls), text):
        head = m.group(1)
        bases = []
        if ":" in head:
            for base in head.split(":", 1)[1].split(","):
                words = [w for w in re.findall(r"[A-Za-z_][\w:]*", base)
                         if w not in ("public", "protected", "private", "virtual")]
                if words:
                    bases.append(words[0].split("::")[-1])
        depth, start = 0, m.end() - 1
        for i in range(start, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    yield text[start + 1:i], bases
                    break


def _texts(paths):
    texts = []
    for path in paths:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                texts.append(_clean(f.read()))
        except OSError:
            continue
    return texts


class _Definitions:
    """What the sources define, read once: a library has thousands of
    methods and the sources hundreds of files, so each method's question is
    a look-up, not a search of every file."""

    def __init__(self, paths):
        self.texts = _texts(paths)
        self.names = set()
        self.members = set()
        for t in self.texts:
            self.names |= _defined_names(t)
            self.members |= {(m.group(1), m.group(2)) for m in _QUALIFIED_CALL.finditer(t)
                             if _is_definition(t, m)}
        self._inline = {}

    def inline_members(self, cls):
        """The names defined inside the body of `class cls` / `struct cls`,
        or of a base class it inherits them from: the compiler finds an
        inherited member as the class's own, so the scan does too."""
        if cls not in self._inline:
            self._inline[cls] = set()  # a class that names itself as a base ends here
            found, bases = set(), []
            for t in self.texts:
                for body, names in _class_bodies(t, cls):
                    found |= _defined_names(body)
                    bases += names
            for base in bases:
                found |= self.inline_members(base)
            self._inline[cls] = found
        return self._inline[cls]


def find_written_shared(lib, paths):
    """The shared bodies (lib.shared_bodies) one of the sources defines."""
    defined = _Definitions(paths).names
    return {name for name in lib.shared_bodies if name in defined}


def find_written(lib, paths):
    definitions = _Definitions(paths)
    written = set()
    for rm in lib.methods:
        if rm.role == "body":
            if rm.cpp_name in definitions.names:
                written.add(rm.index)
        elif rm.role == "native":
            if ((rm.native_class, rm.cpp_name) in definitions.members
                    or rm.cpp_name in definitions.inline_members(rm.native_class)):
                written.add(rm.index)
    return written


_CLASS_DEFINITION = re.compile(r"(?<!enum )\b(?:class|struct)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{()]*)?\{")


def find_class_definitions(paths):
    """Class name -> the header that defines it, over the headers among
    paths (a class defined in a source file cannot be used elsewhere)."""
    defined = {}
    for path in paths:
        if not path.endswith(".h"):
            continue
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = _clean(f.read())
        except OSError:
            continue
        for m in _CLASS_DEFINITION.finditer(text):
            defined.setdefault(m.group(1), path)
    return defined
