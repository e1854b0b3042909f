// player/xml/document/XMLNodeObject.h
//
// XMLNodeObject: an instance of vexa.xml.XMLNode (and of XMLDocument and
// script subclasses, whose own slots follow it). Its declared fields are
// the generated XMLNodeSlots, embedded as m_slots, which this class traces
// exactly: the VM's slot scan covers only the slots after the native part.
//
// Invariant: every reference and atom in m_slots is a counted reference,
// stored through the generated accessors (XMLNodeSlotsAccess), and released
// when the object dies.
#pragma once

#include "gen/platform/XMLNode.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class XMLNodeObject final : public ScriptObject {
public:
    XMLNodeObject(VTable* vtable, ScriptObject* delegate);
    ~XMLNodeObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    platformlib::XMLNodeSlots m_slots {};
};

} // namespace tvmplus
