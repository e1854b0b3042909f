// runtime/builtins/classes/QNameObject.cpp
#include "runtime/builtins/classes/QNameObject.h"

#include "runtime/builtins/classes/QNameClass.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Holds the local name, namespace part and flags of a QName, and converts between QName objects
// and Multinames. The static makers build a Multiname first; fromMultiname then allocates the
// object and fills it through setName. m_namespace is an untyped pointer, and kNamespaceSet in
// m_flags tells whether it is a NamespaceSet or a single Namespace, so the two must agree wherever
// it is cast. A null m_localName is the any-name "*".
bool isStar(const String* s)
{
    return s->length() == 1 && s->charCodeAt(0) == '*';
}

} // namespace

QNameObject::QNameObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

QNameObject::~QNameObject()
{
    releaseFieldOfDying(this, &m_localName);
    // This mirrors setName: a single Namespace was stored as a counted reference and is released,
    // a NamespaceSet was stored uncounted and is only cleared.
    if (m_flags & Multiname::kNamespaceSet)
        m_namespace = nullptr;
    else
        releaseFieldOfDying(this, reinterpret_cast<Namespace**>(&m_namespace));
    // Cleared last, because the branch above still reads kNamespaceSet.
    m_flags = 0;
}

bool QNameObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_localName);
    // Tracing needs no cast, so one call serves both forms of the pointer.
    gc->traceObjectPointer(m_namespace);
    return false;
}

QNameObject* QNameObject::allocate(QNameClass* cls)
{
    VTable* ivtable = cls->ivtable();
    const uint32_t size = ivtable->traits()->totalSize();
    // The Traits may ask for more bytes than the C++ object has; the surplus is allocated with it.
    // The comparison keeps the unsigned subtraction from wrapping when the total is smaller.
    const size_t extra = size > sizeof(QNameObject) ? size - sizeof(QNameObject) : 0;
    return new (cls->core()->gc(), kObjectFlags, extra) QNameObject(ivtable, cls->prototypePtr());
}

void QNameObject::setName(const Multiname& name)
{
    VHgc::GC* collector = gc();
    storeCountedField(collector, this, &m_localName, name.name());
    if (name.isNamespaceSet())
        storeField(collector, this, &m_namespace, static_cast<void*>(name.namespaceSet()));
    else
        storeCountedField(
            collector, this, reinterpret_cast<Namespace**>(&m_namespace), name.singleNamespace());
    // The flags must come from the same name as the pointer just stored, since later casts rely on
    // them.
    m_flags = name.flags();
}

Multiname QNameObject::name() const
{
    Multiname out;
    out.setName(m_localName);
    if (m_flags & Multiname::kNamespaceSet)
        out.setNamespaceSet(static_cast<NamespaceSet*>(m_namespace));
    else
        out.setNamespace(static_cast<Namespace*>(m_namespace));
    // All flags are copied, so marks such as kAttribute survive the trip from QName to Multiname
    // and back.
    out.setFlags(m_flags);
    return out;
}

QNameObject* QNameObject::fromMultiname(QNameClass* cls, const Multiname& name)
{
    QNameObject* q = allocate(cls);
    q->setName(name);
    return q;
}

QNameObject* QNameObject::fromNamespaceAndName(QNameClass* cls, Namespace* ns, Atom nameAtom, bool attribute)
{
    TvmCore* core = cls->core();
    // The local name: a QName's own, "" for undefined, else the string;
    // "*" is the any-name.
    String* localName;
    // Only the local name of a QName is taken, and its namespace is dropped: a::b given with
    // namespace c becomes c::b.
    if (ScriptObject* qname = core->atomToQName(nameAtom))
        localName = static_cast<QNameObject*>(qname)->m_localName;
    else if (nameAtom == kUndefinedAtom)
        localName = core->emptyString();
    else
        localName = core->internAtomString(nameAtom);
    // A name copied from another QName may already be null, the any-name, so it is tested before
    // isStar reads it.
    if (localName && isStar(localName))
        localName = nullptr;

    Multiname name;
    name.setName(localName);
    uint32_t flags = 0;
    // Without ns the name stays unqualified and matches any namespace; getUri then gives null.
    if (ns) {
        name.setNamespace(core->internNamespace(ns));
        flags |= Multiname::kQualified;
    }
    if (attribute)
        flags |= Multiname::kAttribute;
    name.setFlags(flags);
    return fromMultiname(cls, name);
}

QNameObject* QNameObject::fromName(QNameClass* cls, Atom nameAtom, bool attribute)
{
    TvmCore* core = cls->core();
    if (ScriptObject* qname = core->atomToQName(nameAtom)) {
        Multiname name = static_cast<QNameObject*>(qname)->name();
        // The flag is only ever added: passing false does not clear an attribute mark the source
        // already has.
        if (attribute)
            name.setFlags(name.flags() | Multiname::kAttribute);
        return fromMultiname(cls, name);
    }
    Multiname name;
    String* text = core->internAtomString(nameAtom);
    // For "*" neither a name nor the default XML namespace is set. For undefined the text is
    // "undefined", which passes this test and is then replaced by the empty String.
    if (!isStar(text)) {
        name.setName(nameAtom == kUndefinedAtom ? core->emptyString() : text);
        // The class's own toplevel raises: a parse may run with no method
        // frame of its own.
        name.setNamespace(cls->toplevel()->defaultXmlNamespace());
    }
    // kQualified is not set here, unlike in fromNamespaceAndName with a namespace.
    name.setFlags(attribute ? uint32_t(Multiname::kAttribute) : 0u);
    return fromMultiname(cls, name);
}

String* QNameObject::getLocalName() const
{
    return m_localName ? m_localName : core()->charString('*');
}

Atom QNameObject::getUri() const
{
    if (m_flags & Multiname::kNamespaceSet) {
        const Multiname n = name();
        // Only a set of exactly one namespace has a definite URI. Any other count gives the empty
        // String, not null, which would mean any namespace.
        if (n.namespaceCount() != 1)
            return core()->emptyString()->toAtom();
        const Namespace* first = n.namespaceAt(0);
        return (first ? first->uri() : core()->emptyString())->toAtom();
    }
    if (!m_namespace) {
        // The flag separates two cases with a null pointer: with it the URI is empty, without it
        // null, which QName_toString prints as "*::".
        if (m_flags & Multiname::kRuntimeNamespace)
            return core()->emptyString()->toAtom();
        return kNullObjectAtom;
    }
    return static_cast<const Namespace*>(m_namespace)->uri()->toAtom();
}

int32_t QNameObject::nextNameIndex(int32_t index)
{
    // Starting from 0 the sequence is 1, 2, 0, so a loop visits two entries. A negative or too
    // large index also gives 0 and ends it.
    return index >= 0 && index < 2 ? index + 1 : 0;
}

Atom QNameObject::nextName(int32_t index)
{
    TvmCore* c = core();
    switch (index) {
    case 1:
        return c->internStringLatin1("uri")->toAtom();
    case 2:
        return c->internStringLatin1("localName")->toAtom();
    default:
        return kNullObjectAtom;
    }
}

Atom QNameObject::nextValue(int32_t index)
{
    switch (index) {
    case 1:
        return getLocalName()->toAtom();
    case 2:
        return getUri();
    default:
        return kNullObjectAtom;
    }
}

} // namespace tvmplus
