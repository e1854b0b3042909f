// legacy/objects/RCScriptAtom.cpp
#include "legacy/objects/RCScriptAtom.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NamedValueHolder.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"

using VHgc::GC;

// Keeps the reference count in step with the word as a counted value changes. Setters drop the old
// reference through release and then form the new word, mostly with the plain ScriptAtom setter.
// release leaves the word undefined, so calling it again finds no old reference to drop.
// storeField and assignFieldKeepingName serve fields of collected objects and take the container's
// start for the marking barrier.
void RCScriptAtom::release()
{
    releaseAtomWord(word);
    word = kAtomUndefined;
}

void RCScriptAtom::assign(ScriptAtom other)
{
    // Equal words must skip the release, which could drop the last reference before retainAtomWord
    // takes it again.
    if (other.word == word)
        return;
    release();
    word = other.word;
    retainAtomWord(word);
}

void RCScriptAtom::setString(CorePlayer* player, const char* bytes, int version)
{
    // The base setter writes nothing for null bytes before version 6, so version 5 with null
    // leaves the undefined set by release.
    release();
    ScriptAtom::setString(player, bytes, version);
}

void RCScriptAtom::setStringFromVexaString(CorePlayer* player, const VexaString& text, int version)
{
    release();
    ScriptAtom::setStringFromVexaString(player, text, version);
}

void RCScriptAtom::setStringRep(StringRep16* string)
{
    release();
    ScriptAtom::setStringRep(string);
}

void RCScriptAtom::setNumber(CorePlayer* player, double value)
{
    release();
    ScriptAtom::setNumber(player, value);
}

void RCScriptAtom::setInt(int32_t value, CorePlayer* player)
{
    release();
    ScriptAtom::setInt(value, player);
}

void RCScriptAtom::setBoolean(bool flag)
{
    release();
    ScriptAtom::setBoolean(flag);
}

void RCScriptAtom::setNull()
{
    release();
    word = kAtomNull;
}

void RCScriptAtom::setObject(LegacyScriptObject* object)
{
    release();
    // The reference is taken on the object even when the word ends up a
    // clip reference or undefined.
    retainObject(object);
    ScriptAtom::setObject(object);
}

void RCScriptAtom::setNewObject(CorePlayer* player)
{
    setObject(player->newLegacyObject(0));
}

void RCScriptAtom::setNewArray(CorePlayer* player)
{
    setObject(player->newArray(0));
}

void RCScriptAtom::storeField(GC* gc, const void* containerStart, RCScriptAtom* field, ScriptAtom value)
{
    // Retain first: the new value may be the old one's only referent.
    retainAtomWord(value.word);
    releaseAtomWord(field->word);
    // Integer and special words give the collector nothing to trace, so they need no barrier.
    if (value.carriesPointer() && gc->isMarking())
        gc->writeBarrierAnyAddress(containerStart);
    field->word = value.word;
}

void RCScriptAtom::assignFieldKeepingName(
    GC* gc, const void* containerStart, RCScriptAtom* field, CorePlayer* player, ScriptAtom name)
{
    // Wrapping a plain copy counts nothing and leaves the field's old word for storeField to
    // release. Without a name, an unwrapped integer 5 (word 40) stays 40 and is not stored.
    ScriptAtom wrapped = *field;
    wrapped.wrapWithName(player, name);
    if (wrapped.word != field->word)
        storeField(gc, containerStart, field, wrapped);
}
