// legacy/objects/NamedValueHolder.h
//
// NamedValueHolder: a value with the full path text of the variable it
// belongs to, by which a text field bound to that variable finds it. Holders
// exist only while text fields are bound to variables. Reading any value
// looks through a holder; a holder never holds a holder.
#pragma once

#include "legacy/objects/RCScriptAtom.h"
#include "runtime/gc/RCObject.h"

class NamedValueHolder : public VHgc::RCObject {
public:
    // Starts in the zero-count table, like every new counted object.
    NamedValueHolder(ScriptAtom name, ScriptAtom value);
    ~NamedValueHolder() override;

    ScriptAtom name() const { return m_name; }
    ScriptAtom value() const { return m_value; }
    void setValue(ScriptAtom value);

private:
    RCScriptAtom m_name; // a name value
    RCScriptAtom m_value; // never a holder
};
