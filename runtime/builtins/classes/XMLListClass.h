// runtime/builtins/classes/XMLListClass.h
//
// XMLListClass: the class object of XMLList. Calling it converts its first
// argument with ToXMLList (nothing, null and undefined count as the empty
// String, and a list comes back itself); constructing does the same except
// that a list argument gives a new list holding its entries and target.
#pragma once

#include <cstdint>

#include "gen/builtin/XMLList.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class XMLListObject;

class XMLListClass final : public ClassClosure {
public:
    explicit XMLListClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    Atom call(int32_t argc, Atom* argv) override;
    Atom construct(int32_t argc, Atom* argv) override;

    // E4X ToXMLList: TypeError 1009 for null, 1010 for undefined; a list
    // itself; an XML value in a new list targeting its parent; anything
    // else parsed as the content of an element declaring the default XML
    // namespace ("<>" ... "</>" around the text is dropped first).
    XMLListObject* toXMLList(Atom value);

    using InstanceType = XMLListObject;
    builtinlib::XMLListClassSlots m_slots {};
};

} // namespace tvmplus
