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


def _defines(text, pattern):
    for m in pattern.finditer(text):
        end = _after_params(text, m.end() - 1)
        if end > 0 and _TRAILER.match(text, end):
            return True
    return False


def _class_bodies(text, cls):
    for m in re.finditer(r"\b(?:class|struct)\s+%s\b[^;{]*\{" % re.escape(cls), text):
        depth, start = 0, m.end() - 1
        for i in range(start, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    yield text[start + 1:i]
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


def find_written_shared(lib, paths):
    """The shared bodies (lib.shared_bodies) one of the sources defines."""
    texts = _texts(paths)
    return {name for name in lib.shared_bodies
            if any(_defines(t, re.compile(r"\b%s\s*\(" % re.escape(name))) for t in texts)}


def find_written(lib, paths):
    texts = _texts(paths)
    written = set()
    for rm in lib.methods:
        if rm.role == "body":
            pattern = re.compile(r"\b%s\s*\(" % re.escape(rm.cpp_name))
            if any(_defines(t, pattern) for t in texts):
                written.add(rm.index)
        elif rm.role == "native":
            out_of_line = re.compile(r"\b%s\s*::\s*%s\s*\(" % (re.escape(rm.native_class), re.escape(rm.cpp_name)))
            inline = re.compile(r"\b%s\s*\(" % re.escape(rm.cpp_name))
            for t in texts:
                if _defines(t, out_of_line) or any(_defines(b, inline) for b in _class_bodies(t, rm.native_class)):
                    written.add(rm.index)
                    break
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
