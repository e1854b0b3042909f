// net/mediaserver/PlayerZmf3Codec.cpp
#include "net/mediaserver/PlayerZmf3Codec.h"

#include "net/mediaserver/ZmfPlayerHooks.h"
#include "runtime/builtins/classes/DictionaryObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

// Both hooks return true once they have handled a value themselves and false to leave it to the
// base codec. The player's classes are tried first, and the content version then decides how
// dictionaries are treated.
bool PlayerZmf3Writer::writeExtension(Atom value)
{
    if (!atomIsObject(value))
        return false;
    auto* object = atomPointer<ScriptObject>(value);
    switch (zmfPlayerClassOf(toplevel(), object)) {
    case ZmfPlayerClass::kMovieClip: {
        const uint8_t marker = kUndefined;
        write(&marker, 1);
        return true;
    }
    case ZmfPlayerClass::kXMLDocument: {
        const uint8_t marker = kXMLDocument;
        write(&marker, 1);
        writeXMLText(object, zmfPlayerHooks()->xmlDocumentText(toplevel(), object));
        return true;
    }
    case ZmfPlayerClass::kOther:
        break;
    }
    if (m_contentVersion > kLastVersionWithoutDictionaries)
        return false;
    auto* dictionary = dynamic_cast<DictionaryObject*>(object);
    if (!dictionary)
        return false;
    writeObject(dictionary);
    return true;
}

bool PlayerZmf3Reader::readExtension(uint8_t marker, Atom& value)
{
    // This comes before the test for hooks, so older content is refused with or without the
    // player.
    if (m_contentVersion <= PlayerZmf3Writer::kLastVersionWithoutDictionaries
        && marker >= Zmf3Writer::kIntVector && marker <= Zmf3Writer::kDictionary)
        toplevel()->throwRangeError(2006);
    const ZmfPlayerHooks* hooks = zmfPlayerHooks();
    if (marker != Zmf3Writer::kXMLDocument || !hooks)
        return false;
    const uint32_t header = readU29();
    // A clear low bit means a reference: header 4 is object 2. A set bit means inline text: header
    // 11 is 5 bytes.
    if (!(header & 1)) {
        value = objectAt(header >> 1);
        return true;
    }
    const uint32_t length = header >> 1;
    // The length comes from the input, so it is checked before the text is read.
    requireBytes(length, 1);
    value = hooks->newXMLDocument(toplevel(), readUTF8(length));
    // Later references count on this entry in the object table.
    addObject(value);
    return true;
}

} // namespace tvmplus
