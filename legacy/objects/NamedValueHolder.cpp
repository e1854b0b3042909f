// legacy/objects/NamedValueHolder.cpp
#include "legacy/objects/NamedValueHolder.h"

#include "legacy/objects/LegacyCounting.h"
#include "runtime/gc/GC.h"

// Writes both fields through storeField and releases their words on destruction; the constructor
// uses setValue, so a holder passed as the value is resolved before it is stored.
NamedValueHolder::NamedValueHolder(ScriptAtom name, ScriptAtom value)
{
    RCScriptAtom::storeField(VHgc::GC::getGC(this), this, &m_name, name);
    setValue(value);
}

NamedValueHolder::~NamedValueHolder()
{
    releaseWordOfDying(this, m_name.word);
    releaseWordOfDying(this, m_value.word);
}

void NamedValueHolder::setValue(ScriptAtom value)
{
    RCScriptAtom::storeField(VHgc::GC::getGC(this), this, &m_value, value.resolved());
}
