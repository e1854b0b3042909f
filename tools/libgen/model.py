"""The declarations of one library as the parser reads them.

Nothing here knows about the block format or C++; `library.py` resolves
names and numbers what the block and the tables need.
"""

from dataclasses import dataclass, field
from typing import List, Optional, Tuple


class DeclError(Exception):
    """A fault in the declarations, reported with its file and line."""

    def __init__(self, loc, message):
        self.loc = loc
        self.message = message
        super().__init__("%s: error: %s" % (loc, message) if loc else message)


@dataclass(frozen=True)
class Loc:
    path: str
    line: int
    col: int = 0

    def __str__(self):
        return "%s:%d:%d" % (self.path, self.line, self.col)


@dataclass
class Metadata:
    name: str
    items: List[Tuple[Optional[str], str]]  # (key or None, value)
    loc: Optional[Loc] = None

    def get(self, key, default=None):
        for k, v in self.items:
            if k == key:
                return v
        return default

    def positional(self):
        return [v for k, v in self.items if k is None]


@dataclass
class TypeRef:
    """A type as written: '*', 'void', a (possibly dotted) class name, or a
    parameterised name ('Vector' with one argument)."""
    name: str
    args: List["TypeRef"] = field(default_factory=list)
    loc: Optional[Loc] = None

    def is_any(self):
        return self.name == "*"

    def text(self):
        if self.args:
            return "%s.<%s>" % (self.name, ", ".join(a.text() for a in self.args))
        return self.name


ANY_TYPE = TypeRef("*")


@dataclass
class Value:
    """A constant initialiser or parameter default. kind is one of 'number'
    (value is int for integer literals, float otherwise), 'string', 'true',
    'false', 'null', 'undefined', 'namespace' (value names a declared
    namespace)."""
    kind: str
    value: object = None
    loc: Optional[Loc] = None


@dataclass
class Param:
    name: str
    type: TypeRef
    default: Optional[Value] = None


@dataclass
class Attributes:
    access: str = "internal"  # public, private, protected, internal, or a namespace name
    access_given: bool = False
    is_static: bool = False
    is_final: bool = False
    is_override: bool = False
    is_native: bool = False
    is_dynamic: bool = False


@dataclass
class MethodDecl:
    name: str
    kind: str  # 'method', 'getter', 'setter', 'constructor'
    attrs: Attributes
    params: List[Param]
    rest: Optional[str]
    return_type: TypeRef
    metadata: List[Metadata]
    loc: Loc
    owner: Optional["ClassDecl"] = None
    package: str = ""
    # The function expressions the body creates (a block after the
    # signature); None when the declaration ends with ';'.
    closures: Optional[List["MethodDecl"]] = None

    def has_metadata(self, name):
        return any(m.name == name for m in self.metadata)

    def find_metadata(self, name):
        for m in self.metadata:
            if m.name == name:
                return m
        return None


@dataclass
class FieldDecl:
    name: str
    attrs: Attributes
    is_const: bool
    type: TypeRef
    value: Optional[Value]
    metadata: List[Metadata]
    loc: Loc
    owner: Optional["ClassDecl"] = None
    package: str = ""

    def has_metadata(self, name):
        return any(m.name == name for m in self.metadata)


@dataclass
class NamespaceDecl:
    name: str
    uri: str
    attrs: Attributes
    package: str
    loc: Loc


@dataclass
class ClassDecl:
    name: str
    package: str
    attrs: Attributes
    is_interface: bool
    extends: Optional[TypeRef]
    implements: List[TypeRef]
    members: List[object]  # MethodDecl and FieldDecl in declaration order
    metadata: List[Metadata]
    loc: Loc
    script: Optional["ScriptDecl"] = None
    # The function expressions of the class initialiser (`static { ... }`);
    # None without such a block.
    static_closures: Optional[List[MethodDecl]] = None

    def qualified(self):
        return "%s:%s" % (self.package, self.name) if self.package else self.name

    def dotted(self):
        return "%s.%s" % (self.package, self.name) if self.package else self.name

    def find_metadata(self, name):
        for m in self.metadata:
            if m.name == name:
                return m
        return None

    def constructor(self):
        for m in self.members:
            if isinstance(m, MethodDecl) and m.kind == "constructor":
                return m
        return None


@dataclass
class ScriptDecl:
    """One top-level declaration file with what it includes."""
    path: str
    name: str  # file stem, used for generated names
    classes: List[ClassDecl] = field(default_factory=list)
    members: List[object] = field(default_factory=list)  # package-level functions and fields
    namespaces: List[NamespaceDecl] = field(default_factory=list)
