"""Parser of declaration files.

A file holds `include "other.decl";` lines and package blocks. A package
block holds imports (ignored: names are resolved across the whole library),
namespace declarations, classes, interfaces, and package-level functions,
variables and constants. Members are declarations only: a method ends with
`;`, never with a body, or with a block that declares the function
expressions its body creates (`function name(params):Type;` each). A class
body may hold `static { ... }`, the function expressions of its class
initialiser. Metadata (`[Name(key="value", "positional")]`) may precede any
declaration.

One top-level file and everything it includes form one script of the block.
"""

import os

from .lexer import tokenize
from .model import (ANY_TYPE, Attributes, ClassDecl, DeclError, FieldDecl, Loc, Metadata, MethodDecl,
                    NamespaceDecl, Param, ScriptDecl, TypeRef, Value)

ACCESS_WORDS = ("public", "private", "protected", "internal")
# Type arguments (Vector.<Vector.<int>>) nest at most this deep: every later
# stage walks them recursively.
MAX_TYPE_NESTING = 32
MODIFIER_WORDS = ("static", "final", "override", "native", "dynamic")
DECL_WORDS = ("class", "interface", "function", "var", "const", "namespace")


class Parser:
    def __init__(self, tokens, script, include_stack):
        self.tokens = tokens
        self.pos = 0
        self.script = script
        self.include_stack = include_stack

    # Token helpers -----------------------------------------------------------

    def peek(self, offset=0):
        return self.tokens[min(self.pos + offset, len(self.tokens) - 1)]

    def next(self):
        tok = self.peek()
        self.pos += 1
        return tok

    def at(self, text, offset=0):
        tok = self.peek(offset)
        return tok.kind in ("ident", "punct") and tok.text == text

    def accept(self, text):
        if self.at(text):
            return self.next()
        return None

    def expect(self, text):
        tok = self.next()
        if tok.text != text or tok.kind not in ("ident", "punct", "ellipsis"):
            raise DeclError(tok.loc, "expected %r, found %r" % (text, tok.text or "end of file"))
        return tok

    def ident(self, what="a name"):
        tok = self.next()
        if tok.kind != "ident":
            raise DeclError(tok.loc, "expected %s, found %r" % (what, tok.text or "end of file"))
        return tok

    # File level --------------------------------------------------------------

    def parse_file(self):
        while self.peek().kind != "eof":
            if self.at("include"):
                self.parse_include()
            elif self.at("package"):
                self.parse_package()
            else:
                tok = self.peek()
                raise DeclError(tok.loc, "expected 'package' or 'include', found %r" % tok.text)

    def parse_include(self):
        tok = self.expect("include")
        name = self.next()
        if name.kind != "string":
            raise DeclError(name.loc, "include takes a quoted file name")
        self.accept(";")
        base = os.path.dirname(tok.loc.path)
        path = os.path.normpath(os.path.join(base, name.value))
        parse_into(path, self.script, self.include_stack, name.loc)

    def dotted_name(self):
        parts = [self.ident().text]
        while self.at(".") and self.peek(1).kind == "ident":
            self.next()
            parts.append(self.next().text)
        return ".".join(parts)

    def parse_package(self):
        self.expect("package")
        package = ""
        if self.peek().kind == "ident":
            package = self.dotted_name()
        self.expect("{")
        while not self.accept("}"):
            if self.peek().kind == "eof":
                raise DeclError(self.peek().loc, "package %r is not closed" % package)
            self.parse_package_item(package)

    def parse_package_item(self, package):
        if self.at("import"):
            self.next()
            self.dotted_name()
            if self.accept("."):
                self.expect("*")
            self.expect(";")
            return
        metadata = self.parse_metadata_list()
        start = self.peek()
        attrs = self.parse_attributes()
        word = self.ident("a declaration").text
        if word in ("class", "interface"):
            decl = self.parse_class(package, attrs, metadata, word == "interface", start.loc)
            self.script.classes.append(decl)
        elif word == "function":
            m = self.parse_function(attrs, metadata, None, start.loc)
            m.package = package
            self.script.members.append(m)
        elif word in ("var", "const"):
            f = self.parse_field(attrs, metadata, word == "const", start.loc)
            f.package = package
            self.script.members.append(f)
        elif word == "namespace":
            self.script.namespaces.append(self.parse_namespace(attrs, package, start.loc))
        else:
            raise DeclError(start.loc, "expected a declaration, found %r" % word)

    # Metadata and attributes -----------------------------------------------------

    def parse_metadata_list(self):
        out = []
        while self.at("["):
            out.append(self.parse_metadata())
        return out

    def parse_metadata(self):
        open_tok = self.expect("[")
        name = self.ident("a metadata name").text
        items = []
        if self.accept("("):
            while not self.accept(")"):
                if items:
                    self.expect(",")
                tok = self.next()
                if tok.kind == "ident" and self.accept("="):
                    value = self.next()
                    if value.kind not in ("string", "number", "ident"):
                        raise DeclError(value.loc, "metadata value must be a string, number or name")
                    items.append((tok.text, self.meta_text(value)))
                elif tok.kind in ("string", "number", "ident"):
                    items.append((None, self.meta_text(tok)))
                else:
                    raise DeclError(tok.loc, "unexpected %r in metadata" % tok.text)
        self.expect("]")
        return Metadata(name, items, open_tok.loc)

    @staticmethod
    def meta_text(tok):
        return tok.value if tok.kind == "string" else tok.text

    def parse_attributes(self):
        attrs = Attributes()
        while self.peek().kind == "ident":
            word = self.peek().text
            if word in DECL_WORDS:
                break
            tok = self.next()
            if word in ACCESS_WORDS or (word not in MODIFIER_WORDS and self.peek().kind == "ident"):
                # A namespace name used as an attribute (TX3 function ...).
                if attrs.access_given:
                    raise DeclError(tok.loc, "two access attributes (%s and %s)" % (attrs.access, word))
                attrs.access = word
                attrs.access_given = True
            elif word == "static":
                attrs.is_static = True
            elif word == "final":
                attrs.is_final = True
            elif word == "override":
                attrs.is_override = True
            elif word == "native":
                attrs.is_native = True
            elif word == "dynamic":
                attrs.is_dynamic = True
            else:
                raise DeclError(tok.loc, "unknown attribute %r" % word)
        return attrs

    # Declarations --------------------------------------------------------------

    def parse_namespace(self, attrs, package, loc):
        name = self.ident("a namespace name").text
        self.expect("=")
        uri = self.next()
        if uri.kind != "string":
            raise DeclError(uri.loc, "a namespace is declared with a quoted URI")
        self.expect(";")
        return NamespaceDecl(name, uri.value, attrs, package, loc)

    def parse_class(self, package, attrs, metadata, is_interface, loc):
        name = self.ident("a class name")
        extends = None
        implements = []
        if self.accept("extends"):
            if is_interface:
                # Interfaces list their bases with 'extends'.
                implements = self.parse_type_list()
            else:
                extends = self.parse_type()
        if self.accept("implements"):
            if is_interface:
                raise DeclError(self.peek().loc, "an interface extends other interfaces; it implements none")
            implements = self.parse_type_list()
        decl = ClassDecl(name.text, package, attrs, is_interface, extends, implements, [], metadata, loc)
        self.expect("{")
        while not self.accept("}"):
            if self.peek().kind == "eof":
                raise DeclError(self.peek().loc, "class %s is not closed" % name.text)
            if self.at("static") and self.at("{", 1):
                tok = self.next()
                if decl.static_closures is not None:
                    raise DeclError(tok.loc, "class %s has two static blocks" % name.text)
                decl.static_closures = self.parse_closures(decl)
                continue
            mmeta = self.parse_metadata_list()
            start = self.peek()
            mattrs = self.parse_attributes()
            word = self.ident("a member declaration").text
            if word == "function":
                member = self.parse_function(mattrs, mmeta, decl, start.loc)
            elif word in ("var", "const"):
                member = self.parse_field(mattrs, mmeta, word == "const", start.loc)
                member.owner = decl
            else:
                raise DeclError(start.loc, "expected 'function', 'var' or 'const', found %r" % word)
            decl.members.append(member)
        return decl

    def parse_type_list(self):
        out = [self.parse_type()]
        while self.accept(","):
            out.append(self.parse_type())
        return out

    def parse_type(self, depth=0):
        tok = self.peek()
        if self.accept("*"):
            return TypeRef("*", loc=tok.loc)
        name = self.dotted_name()
        args = []
        if self.at(".") and self.at("<", 1):
            if depth == MAX_TYPE_NESTING:
                raise DeclError(tok.loc, "type arguments nest deeper than %d" % MAX_TYPE_NESTING)
            self.next()
            self.next()
            args.append(self.parse_type(depth + 1))
            self.expect(">")
        return TypeRef(name, args, tok.loc)

    def parse_function(self, attrs, metadata, owner, loc):
        kind = "method"
        if self.peek().text in ("get", "set") and self.peek(1).kind == "ident":
            kind = "getter" if self.next().text == "get" else "setter"
        name = self.ident("a function name").text
        if owner is not None and kind == "method" and name == owner.name:
            kind = "constructor"
        self.expect("(")
        params, rest = [], None
        while not self.accept(")"):
            if params or rest:
                self.expect(",")
            if rest is not None:
                raise DeclError(self.peek().loc, "the rest parameter must come last")
            if self.peek().kind == "ellipsis":
                self.next()
                rest = self.ident("the rest parameter's name").text
                if self.accept(":"):
                    rest_type = self.parse_type()
                    if rest_type.name != "Array":
                        raise DeclError(rest_type.loc, "a rest parameter is an Array")
                continue
            pname = self.ident("a parameter name").text
            ptype = self.parse_type() if self.accept(":") else ANY_TYPE
            default = self.parse_value() if self.accept("=") else None
            if default is None and params and params[-1].default is not None:
                raise DeclError(self.peek().loc, "parameter %s needs a default: it follows an optional one" % pname)
            params.append(Param(pname, ptype, default))
        if self.accept(":"):
            return_type = self.parse_type()
        else:
            return_type = TypeRef("void") if kind in ("constructor", "setter") else ANY_TYPE
        method = MethodDecl(name, kind, attrs, params, rest, return_type, metadata, loc, owner)
        if self.at("{"):
            brace = self.peek()
            method.closures = self.parse_closures(owner)
            if not method.closures:
                # Declarations carry no bodies: a block lists functions or is absent.
                raise DeclError(brace.loc, "an empty block: declarations carry no bodies (a body is written "
                                "in C++); end it with ';'")
        else:
            self.expect(";")
        return method

    def parse_closures(self, owner):
        """The function expressions of a block: `{ function f(...):T; ... }`.
        Each is a declaration only; the enclosing body creates it."""
        self.expect("{")
        out = []
        while not self.accept("}"):
            if self.peek().kind == "eof":
                raise DeclError(self.peek().loc, "a block of function expressions is not closed")
            metadata = self.parse_metadata_list()
            start = self.peek()
            attrs = self.parse_attributes()
            if attrs != Attributes():
                raise DeclError(start.loc, "a function expression takes no attributes")
            self.expect("function")
            closure = self.parse_function(attrs, metadata, None, start.loc)
            if closure.kind != "method" or closure.closures is not None:
                raise DeclError(start.loc, "a function expression is a plain function without a block")
            closure.owner = owner
            closure.kind = "closure"
            out.append(closure)
        return out

    def parse_field(self, attrs, metadata, is_const, loc):
        name = self.ident("a variable name").text
        ftype = self.parse_type() if self.accept(":") else ANY_TYPE
        value = self.parse_value() if self.accept("=") else None
        self.expect(";")
        return FieldDecl(name, attrs, is_const, ftype, value, metadata, loc)

    def parse_value(self):
        tok = self.next()
        loc = tok.loc
        sign = 1
        if tok.kind == "punct" and tok.text in "-+":
            sign = -1 if tok.text == "-" else 1
            tok = self.next()
            if tok.kind == "number":
                return Value("number", sign * tok.value, loc)
            if tok.kind == "ident" and tok.text == "Infinity":
                return Value("number", sign * float("inf"), loc)
            raise DeclError(tok.loc, "a sign must be followed by a number")
        if tok.kind == "number":
            return Value("number", tok.value, loc)
        if tok.kind == "string":
            return Value("string", tok.value, loc)
        if tok.kind == "ident":
            if tok.text == "NaN":
                return Value("number", float("nan"), loc)
            if tok.text == "Infinity":
                return Value("number", float("inf"), loc)
            if tok.text in ("true", "false", "null", "undefined"):
                return Value(tok.text, None, loc)
            if tok.text == "void":
                zero = self.next()
                if zero.kind != "number" or zero.value != 0:
                    raise DeclError(zero.loc, "only 'void 0' is a constant")
                return Value("undefined", None, loc)
            return Value("namespace", tok.text, loc)
        raise DeclError(loc, "expected a constant, found %r" % tok.text)


def parse_into(path, script, include_stack, from_loc=None):
    path = os.path.normpath(path)
    if path in include_stack:
        raise DeclError(from_loc, "%s includes itself" % path)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise DeclError(from_loc, "cannot read %s: %s" % (path, e.strerror))
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        # Counted as the lexer counts: lines from 1, characters of the line.
        line_start = data.rfind(b"\n", 0, e.start) + 1
        line = data.count(b"\n", 0, e.start) + 1
        col = len(data[line_start:e.start].decode("utf-8")) + 1
        raise DeclError(Loc(path, line, col), "the file is not UTF-8 text (byte 0x%02X)" % data[e.start])
    Parser(tokenize(text, path), script, include_stack + [path]).parse_file()


def parse_script(path):
    """Parses one top-level declaration file (and its includes) as a script."""
    stem = os.path.splitext(os.path.basename(path))[0]
    script = ScriptDecl(path, stem)
    parse_into(path, script, [])
    for c in script.classes:
        c.script = script
    return script


def split_per_class(script):
    """The script's classes each in a script of their own, in declaration
    order; the first keeps the file's functions, variables and namespaces
    (and, for the entry file, stays the entry script). The loader runs only
    the entry script at once and any other when a name it defines is first
    looked up, so a class no one names is never made."""
    if len(script.classes) <= 1:
        return [script]
    parts = []
    for c in script.classes:
        name = script.name if not parts else "%s_%s" % (script.name, c.dotted())
        part = ScriptDecl(script.path, name, [c])
        c.script = part
        parts.append(part)
    parts[0].members = script.members
    parts[0].namespaces = script.namespaces
    return parts


def parse_text(text, path="<text>"):
    """Parses declarations from a string (tests). Includes are relative to the
    current directory."""
    stem = os.path.splitext(os.path.basename(path))[0]
    script = ScriptDecl(path, stem)
    Parser(tokenize(text, path), script, [path]).parse_file()
    for c in script.classes:
        c.script = script
    return script
