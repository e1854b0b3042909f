"""Tokens of the declaration language (the scripting language's own
declaration syntax, without statements)."""

from dataclasses import dataclass

from .model import DeclError, Loc

PUNCTUATION = "{}()[];:,=.<>*-+"


@dataclass
class Token:
    kind: str  # 'ident', 'number', 'string', 'punct', 'ellipsis', 'eof'
    text: str
    loc: Loc
    value: object = None


def _is_ident_start(c):
    return c.isalpha() or c in "_$"


def _is_ident_part(c):
    return c.isalnum() or c in "_$"


_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "b": "\b", "f": "\f", "v": "\v", "0": "\0",
            "\\": "\\", "'": "'", '"': '"'}


def tokenize(text, path):
    tokens = []
    i, line, line_start = 0, 1, 0
    n = len(text)

    def loc_at(pos):
        return Loc(path, line, pos - line_start + 1)

    while i < n:
        c = text[i]
        if c == "\n":
            i += 1
            line += 1
            line_start = i
            continue
        if c.isspace():
            i += 1
            continue
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise DeclError(loc_at(i), "comment is not closed")
            line += text.count("\n", i, end)
            if "\n" in text[i:end]:
                line_start = text.rfind("\n", i, end) + 1
            i = end + 2
            continue
        start = i
        if _is_ident_start(c):
            while i < n and _is_ident_part(text[i]):
                i += 1
            tokens.append(Token("ident", text[start:i], loc_at(start)))
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            tokens.append(_number(text, i, loc_at(start)))
            i += len(tokens[-1].text)
            continue
        if c in "\"'":
            value, i = _string(text, i, loc_at(start))
            tokens.append(Token("string", text[start:i], loc_at(start), value))
            continue
        if text.startswith("...", i):
            tokens.append(Token("ellipsis", "...", loc_at(start)))
            i += 3
            continue
        if c in PUNCTUATION:
            tokens.append(Token("punct", c, loc_at(start)))
            i += 1
            continue
        raise DeclError(loc_at(i), "unexpected character %r" % c)
    tokens.append(Token("eof", "", Loc(path, line, i - line_start + 1)))
    return tokens


def _number(text, i, loc):
    n = len(text)
    start = i
    if text.startswith(("0x", "0X"), i):
        i += 2
        while i < n and text[i] in "0123456789abcdefABCDEF":
            i += 1
        lexeme = text[start:i]
        if len(lexeme) == 2:
            raise DeclError(loc, "hexadecimal number without digits")
        return Token("number", lexeme, loc, int(lexeme, 16))
    while i < n and text[i].isdigit():
        i += 1
    is_float = False
    if i < n and text[i] == "." and i + 1 < n and text[i + 1].isdigit():
        is_float = True
        i += 1
        while i < n and text[i].isdigit():
            i += 1
    if i < n and text[i] in "eE":
        j = i + 1
        if j < n and text[j] in "+-":
            j += 1
        if j < n and text[j].isdigit():
            is_float = True
            i = j
            while i < n and text[i].isdigit():
                i += 1
    lexeme = text[start:i]
    if i < n and _is_ident_part(text[i]):
        raise DeclError(loc, "malformed number %r" % text[start:i + 1])
    return Token("number", lexeme, loc, float(lexeme) if is_float else int(lexeme))


def _string(text, i, loc):
    quote = text[i]
    i += 1
    out = []
    n = len(text)
    while True:
        if i >= n or text[i] == "\n":
            raise DeclError(loc, "string is not closed")
        c = text[i]
        if c == quote:
            return "".join(out), i + 1
        if c == "\\":
            if i + 1 >= n:
                raise DeclError(loc, "string is not closed")
            e = text[i + 1]
            if e == "u":
                digits = text[i + 2:i + 6]
                if len(digits) != 4 or any(d not in "0123456789abcdefABCDEF" for d in digits):
                    raise DeclError(loc, "malformed \\u escape")
                out.append(chr(int(digits, 16)))
                i += 6
                continue
            if e == "x":
                digits = text[i + 2:i + 4]
                if len(digits) != 2 or any(d not in "0123456789abcdefABCDEF" for d in digits):
                    raise DeclError(loc, "malformed \\x escape")
                out.append(chr(int(digits, 16)))
                i += 4
                continue
            if e not in _ESCAPES:
                raise DeclError(loc, "unknown escape \\%s" % e)
            out.append(_ESCAPES[e])
            i += 2
            continue
        out.append(c)
        i += 1
