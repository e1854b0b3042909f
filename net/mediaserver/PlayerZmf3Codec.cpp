// net/mediaserver/PlayerZmf3Codec.cpp
#include "net/mediaserver/PlayerZmf3Codec.h"

#include "runtime/builtins/classes/DictionaryObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

bool PlayerZmf3Writer::writeExtension(Atom value)
{
    if (m_contentVersion > kLastVersionWithoutDictionaries || !atomIsObject(value))
        return false;
    auto* dictionary = dynamic_cast<DictionaryObject*>(atomPointer<ScriptObject>(value));
    if (!dictionary)
        return false;
    writeObject(dictionary);
    return true;
}

bool PlayerZmf3Reader::readExtension(uint8_t marker, Atom&)
{
    if (m_contentVersion <= PlayerZmf3Writer::kLastVersionWithoutDictionaries
        && marker >= Zmf3Writer::kIntVector && marker <= Zmf3Writer::kDictionary)
        toplevel()->throwRangeError(2006);
    return false;
}

} // namespace tvmplus
