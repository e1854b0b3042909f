// net/mediaserver/ZmfPlayerHooks.h
//
// ZmfPlayerHooks: what the codecs of script values need from the player
// above them: the two player classes the formats name (the legacy XML
// document, written as its text, and MovieClip, written as undefined) and
// the player's report of uncaught errors, which a script error inside a
// bridged exchange reaches. The player's VM binding registers one record
// for the process (setZmfPlayerHooks). Without it, or for a toplevel that
// is not a player's, no object is of those classes, no document is made
// and an error's text goes to the VM console.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ScriptException;
class ScriptObject;
class String;
class Toplevel;

enum class ZmfPlayerClass { kOther, kXMLDocument, kMovieClip };

struct ZmfPlayerHooks {
    ZmfPlayerClass (*classOf)(Toplevel* toplevel, ScriptObject* object);
    // The document's text (its toString).
    String* (*xmlDocumentText)(Toplevel* toplevel, ScriptObject* document);
    // A new document parsed from text; undefined when the toplevel has no
    // document class.
    Atom (*newXMLDocument)(Toplevel* toplevel, String* text);
    // A catchable error that escaped a bridged value, origin the exchange's
    // owner; false when the toplevel is not a player's.
    bool (*reportUncaught)(Toplevel* toplevel, ScriptObject* origin, const ScriptException& error);
};

// The record stays registered for the life of the process.
void setZmfPlayerHooks(const ZmfPlayerHooks* hooks);
// The registered record, or null.
const ZmfPlayerHooks* zmfPlayerHooks();

ZmfPlayerClass zmfPlayerClassOf(Toplevel* toplevel, ScriptObject* object);
// Reported through the hook, else written to the VM console.
void zmfReportUncaught(Toplevel* toplevel, ScriptObject* origin, const ScriptException& error);

} // namespace tvmplus
