// player/xml/document/XMLTagObject.h
//
// XMLTagObject: an instance of the package-internal vexa.xml.XMLTag, the
// token record XMLParser.getNext fills for parseXML. Its four accessor
// pairs read and write plain fields.
//
// Invariants:
//  1. m_value is a counted reference (stored through the counting barrier).
//  2. m_attrs is an atom stored through the collector's atom barrier: a
//     plain Object of the token's attributes, or null.
#pragma once

#include <cstdint>

#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class String;

class XMLTagObject final : public ScriptObject {
public:
    XMLTagObject(VTable* vtable, ScriptObject* delegate);
    ~XMLTagObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ---------------------------------------

    uint32_t getType() const { return m_type; }
    void setType(uint32_t value) { m_type = value; }
    bool getEmpty() const { return m_empty; }
    void setEmpty(bool value) { m_empty = value; }
    String* getValue() const { return m_value; }
    void setValue(String* value);
    Atom getAttrs() const { return m_attrs; }
    void setAttrs(Atom value);

private:
    String* m_value = nullptr;
    Atom m_attrs = kNullObjectAtom;
    uint32_t m_type = 0;
    bool m_empty = false;
};

} // namespace tvmplus
