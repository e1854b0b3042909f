// legacy/objects/RCScriptAtom.h
//
// RCScriptAtom: a ScriptAtom that owns a counted reference on what it points
// at when its tag is 6 (the object) or 7 (the holder itself, not its inner
// value). Numbers, strings and names live by tracing alone, and a clip
// reference lives as long as the object that owns the handle.
//
// Every setter releases the old value first. A counted value that is a field
// of a collected object is stored with storeField, which also applies the
// collector's marking barrier to its container.
#pragma once

#include "legacy/objects/ScriptAtom.h"

namespace VHgc {
class GC;
}

struct RCScriptAtom : ScriptAtom {
    void release();
    void assign(ScriptAtom other);
    void setString(CorePlayer* player, const char* bytes, int version);
    void setStringFromVexaString(CorePlayer* player, const VexaString& text, int version);
    void setStringRep(StringRep16* string);
    void setNumber(CorePlayer* player, double value);
    void setInt(int32_t value, CorePlayer* player);
    void setBoolean(bool flag);
    void setNull();
    void setObject(LegacyScriptObject* object);
    void setNewObject(CorePlayer* player);
    void setNewArray(CorePlayer* player);

    // Drops the old word's reference, takes one on the new word, applies the
    // marking barrier to the container when the new word carries a pointer,
    // stores.
    static void storeField(VHgc::GC* gc, const void* containerStart, RCScriptAtom* field, ScriptAtom value);
    // Gives the field's value the holder name `name` (a name value), or
    // unwraps a holder when `name` is not a name; stored with storeField.
    static void assignFieldKeepingName(
        VHgc::GC* gc, const void* containerStart, RCScriptAtom* field, CorePlayer* player, ScriptAtom name);
};

static_assert(sizeof(RCScriptAtom) == 8);
