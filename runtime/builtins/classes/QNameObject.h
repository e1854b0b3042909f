// runtime/builtins/classes/QNameObject.h
//
// QNameObject: an instance of QName, the qualified name of E4X: a local
// name with a namespace URI; an attribute name is a QName whose attribute
// flag is set. It holds one name the way a Multiname does: the local name
// (an interned String; null is the any-name "*"), one interned Namespace or
// a namespace set (null: any namespace) and the flags.
//
// Instances come only from QNameClass (construct, call) and from the
// native users below; QName is final and sealed, so a QNameObject has no
// dynamic properties and every instance of the class is one.
//
// Invariants:
//  1. The name never changes after construction.
//  2. The local name and a single namespace are counted references; a
//     namespace set (kNamespaceSet) is a plain one.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class Namespace;
class QNameClass;
class String;

class QNameObject final : public ScriptObject {
public:
    QNameObject(VTable* vtable, ScriptObject* delegate);
    ~QNameObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // A QName equal to name, field by field (namespace sets and flags too).
    static QNameObject* fromMultiname(QNameClass* cls, const Multiname& name);
    // The two-part form: ns (null: any namespace) and the local name of
    // name (a QName's own, "" for undefined, else its string; "*" is the
    // any-name); qualified when ns is given.
    static QNameObject* fromNamespaceAndName(QNameClass* cls, Namespace* ns, Atom name, bool attribute);
    // The one-part form: a QName copied whole; "*" any name in any
    // namespace; anything else (undefined as "") in the default XML
    // namespace of the running code (TypeError 1082 through the class's
    // toplevel when there is none).
    static QNameObject* fromName(QNameClass* cls, Atom name, bool attribute);

    Multiname name() const;
    bool isAttribute() const { return (m_flags & Multiname::kAttribute) != 0; }

    // --- Natives --------------------------------------------------------------

    // The local name; "*" for the any-name.
    String* getLocalName() const;
    // null without a namespace, "" for a set of two or more, else the URI.
    Atom getUri() const;

    // --- Enumeration: for-in gives "uri" then "localName", for-each the
    // local name then the URI --------------------------------------------------

    int32_t nextNameIndex(int32_t index) override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;

private:
    static QNameObject* allocate(QNameClass* cls);
    void setName(const Multiname& name);

    String* m_localName = nullptr; // counted
    void* m_namespace = nullptr; // a counted Namespace, or a NamespaceSet with kNamespaceSet
    uint32_t m_flags = 0;
};

} // namespace tvmplus
