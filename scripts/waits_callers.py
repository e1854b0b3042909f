#!/usr/bin/env python3
"""Lists the docs/waits.md lines that say a class or function waits for a caller it now has outside tests.

Each line of docs/waits.md names, before its dash, the steps that wait, with the classes and functions
in backticks, and after it what they wait for. Where that is "a caller", the line is no longer true
once every C++ class or function it names there (`Class`, `Class::method`, `function`) has a use
outside test, fuzz and benchmark code: the issue that brought the caller connects the step and removes
the line (or says what still waits). A function is used where it is
called or its address is taken, outside its own definition and declaration; a class where it is named
outside its own files, an include or a forward declaration. Comments and string literals do not count.

    waits_callers.py          print each such line with a use of each name; exit 1 when there is one
    waits_callers.py --list   print them and exit 0
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
WAITS = ROOT / "docs" / "waits.md"
SKIP_DIRS = {".git", "build", "Testing", "node_modules", "__pycache__", "tests", "window-tests", "fuzz", "bench",
             "docs"}
SOURCES = {".h", ".cpp", ".mm", ".inc"}
NAME = re.compile(r"^[A-Za-z_]\w*(?:::[A-Za-z_~]\w*)?$")
TICKED = re.compile(r"`([^`]+)`")
# Names of the language and of the plain library that a line may quote.
COMMON = {"int", "bool", "void", "true", "false", "null", "nullptr", "this", "std"}
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')
# What a line says when the step is built and only nothing calls it yet.
CALLER = "a caller"


def caller_claims(line):
    """The C++ names of each clause of the line that waits for a caller, clause by clause."""
    parts = line[2:].split(" — ")
    claims = []
    for i in range(1, len(parts)):
        if not parts[i].startswith(CALLER):
            continue
        subject = parts[i - 1]
        if i > 1:
            # The text before is the previous clause's waited-for part, then "; " and this subject.
            _, sep, rest = subject.partition("; ")
            subject = rest if sep else ""
        # Only a subject of names alone says the class or function itself waits; "`X` step ..." is a
        # step inside X that waits, and X's own callers say nothing of it.
        words = re.sub(r"\([^()]*\)", "", TICKED.sub("", subject))
        if re.sub(r"\b(and|or|the)\b|[,:\s]", "", words):
            continue
        names = []
        for ticked in TICKED.findall(subject):
            name = ticked.split("(")[0].strip()
            if NAME.match(name) and name not in COMMON and name not in names:
                names.append(name)
        if names:
            claims.append(names)
    return claims


def source_files():
    for path in ROOT.rglob("*"):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        if any(part in SKIP_DIRS for part in path.relative_to(ROOT).parts[:-1]):
            continue
        yield path


def code_of(path):
    """The file's text with comments and string literals blanked, lines kept."""
    text = path.read_text(errors="replace")
    blank = lambda m: re.sub(r"[^\n]", " ", m.group(0))
    text = STRING.sub(blank, text)
    return COMMENT.sub(blank, text)


DEFINITION = re.compile(r"^[A-Za-z_].*?\b(\w+)::(~?\w+)\s*\(")


def function_uses(files, klass, method):
    """(file, line) of each use of klass::method (or of a free function when klass is None)."""
    token = re.compile(r"(&\s*)?(\b\w+::)?\b" + re.escape(method) + r"\b(\s*\()?")
    uses = []
    for path, lines in files:
        if method not in "".join(lines):
            continue
        current = None
        header = path.suffix == ".h"
        for number, line in enumerate(lines, 1):
            head = DEFINITION.match(line)
            if head:
                current = (head.group(1), head.group(2))
            elif line[:1] == "}":
                current = None
            for m in token.finditer(line):
                address, qualifier, call = m.group(1), m.group(2), m.group(3)
                if not call and not address:
                    continue
                if qualifier and klass and qualifier[:-2] != klass and not address:
                    continue
                before = line[: m.start()].rstrip()
                if head and m.start() <= head.end() and head.group(2) == method:
                    continue  # its own definition
                if current == (klass, method) or (klass is None and current and current[1] == method):
                    continue  # inside its own body
                # A declaration: a type word (or *, &, >) right before the name.
                if not address and re.search(r"(\b(?!return\b|new\b|else\b|co_return\b)[A-Za-z_]\w*|[*&>])$",
                                             before) and not re.search(r"(\.|->)$", before):
                    if header or not before.endswith(("return", "=", "(", ",", "!", "{", "&&", "||")):
                        continue
                uses.append((path, number))
                break
    return uses


def class_uses(files, klass):
    token = re.compile(r"\b" + re.escape(klass) + r"\b")
    uses = []
    for path, lines in files:
        if path.stem == klass or klass not in "".join(lines):
            continue
        for number, line in enumerate(lines, 1):
            stripped = line.strip()
            if stripped.startswith("#"):
                continue
            if re.match(r"^(friend\s+)?(class|struct)\s+" + re.escape(klass) + r"\s*;", stripped):
                continue
            if token.search(line):
                uses.append((path, number))
                break
    return uses


def uses_of(files, name):
    if "::" in name:
        klass, method = name.split("::", 1)
        return function_uses(files, klass, method)
    if name[:1].isupper():
        return class_uses(files, name)
    return function_uses(files, None, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the lines and exit 0")
    args = parser.parse_args()
    files = [(path, code_of(path).split("\n")) for path in sorted(source_files())]
    stale = 0
    for number, line in enumerate(WAITS.read_text().splitlines(), 1):
        if not line.startswith("- "):
            continue
        for names in caller_claims(line):
            found = {}
            for name in names:
                uses = uses_of(files, name)
                if not uses:
                    break
                found[name] = uses[0]
            else:
                stale += 1
                print(f"docs/waits.md:{number}: {line[2:100]}...")
                for name, (path, at) in found.items():
                    print(f"    `{name}` used at {path.relative_to(ROOT)}:{at}")
    if stale:
        print(f"waits_callers: {stale} line(s) name only what is now reached; connect the step or say what still"
              " waits")
    return 0 if args.list or not stale else 1


if __name__ == "__main__":
    sys.exit(main())
