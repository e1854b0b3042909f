// legacy/objects/ScriptAtom.cpp
#include "legacy/objects/ScriptAtom.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NamedValueHolder.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "legacy/objects/SetAtomWithBarrier.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/GC.h"

#include <cstdlib>
#include <cstring>

using VHgc::GC;

// Encodes script values into tagged words, decodes them again, and replaces values held in fields.
// Readers first go through resolved, which steps through one holder; wrapWithName resolves before
// wrapping, so the holders it makes do not nest. The set methods overwrite the word without
// counting. The assign methods for fields use them to build a value in a local, then hand it to
// assignCounted, which swaps the references and applies the barrier.
ScriptAtom ScriptAtom::resolved() const
{
    if (NamedValueHolder* h = holder())
        return h->value();
    return *this;
}

uint32_t ScriptAtom::typeCode() const
{
    const ScriptAtom value = resolved();
    const uint32_t t = value.tag();
    // Special words differ above the tag, so five bits are kept: null 10 stays 10, while false 18
    // and true 50 both give 18.
    return t == kAtomTagSpecial ? uint32_t(value.word & 0x1F) : t;
}

double ScriptAtom::numberValue() const
{
    const ScriptAtom value = resolved();
    if (value.tag() == kAtomTagInteger)
        return double(value.intValue());
    // Word 1 is a number tag with no pointer and must not be read through. Callers check for a
    // numeric value first, since the final read takes the remaining bits as the address of a
    // double.
    if (value.word < 8)
        return 0.0;
    return *reinterpret_cast<const double*>(uintptr_t(value.word & ~uint64_t(7)));
}

void ScriptAtom::setInt(int32_t value, CorePlayer* player)
{
    // 5 becomes the word 40, while 268435456 is one past the range and goes into a boxed double,
    // which holds any int32_t exactly.
    if (fitsInteger(value))
        word = integer(value).word;
    else
        word = player->newNumberAtom(double(value)).word;
}

void ScriptAtom::setNumber(CorePlayer* player, double value)
{
    word = player->newNumberAtom(value).word;
}

void ScriptAtom::setString(CorePlayer* player, const char* bytes, int version)
{
    // The word is left as it was, so the caller's earlier value survives; assignString depends on
    // this.
    if (!bytes && version < 6)
        return;
    setStringRep(StringRep16::fromCString(player, bytes, version));
}

void ScriptAtom::setStringFromVexaString(CorePlayer* player, const VexaString& text, int version)
{
    // A null c_str is replaced by an empty text, since setString would otherwise return early
    // before version 6 and leave the old word.
    setString(player, text.c_str() ? text.c_str() : "", version);
}

void ScriptAtom::setStringRep(StringRep16* string)
{
    word = pointer(string, kAtomTagString).word;
}

void ScriptAtom::setObject(LegacyScriptObject* object)
{
    // 1. No object is undefined.
    if (!object) {
        word = kAtomUndefined;
        return;
    }
    // 2. An object the caller may not access is undefined.
    CorePlayer* player = object->player();
    if (player && !player->canAccessObject(object, false)) {
        word = kAtomUndefined;
        return;
    }
    // 3. A clip's object is held as a reference to the clip.
    if (ScriptThread* thread = object->getScriptThread()) {
        makeClipReference(player, thread);
        return;
    }
    // 4. Else the object itself.
    word = pointer(object, kAtomTagObject).word;
}

void ScriptAtom::setNewObject(CorePlayer* player)
{
    setObject(player->newLegacyObject(0));
}

void ScriptAtom::setNewArray(CorePlayer* player)
{
    setObject(player->newArray(0));
}

bool ScriptAtom::isNonEmptyName() const
{
    const ScriptAtom value = resolved();
    // The test against 8 rejects a name tag with a null pointer (word 5) before the string's
    // length is read.
    return value.tag() == kAtomTagName && value.word >= 8 && value.stringValue()->length() != 0;
}

ScriptThread* ScriptAtom::toScriptThread() const
{
    const ScriptAtom value = resolved();
    if (value.word < 8)
        return nullptr;
    if (value.tag() == kAtomTagClip) {
        // The handle may no longer resolve to an object; the clip reference then yields no thread.
        LegacyScriptObject* object = value.handleValue()->getObject(false);
        return object ? object->getScriptThread() : nullptr;
    }
    if (value.tag() == kAtomTagObject)
        return value.objectValue()->getScriptThread();
    return nullptr;
}

void ScriptAtom::makeClipReference(CorePlayer* player, ScriptThread* thread)
{
    // The clip's object, made on first need, and its handle.
    word = pointer(player->clipObject(thread)->getHandle(), kAtomTagClip).word;
}

namespace {

// Allocated even for an empty text, so that callers can free every result of the copy methods in
// the same way.
char* emptyText()
{
    char* text = static_cast<char*>(std::malloc(1));
    text[0] = 0;
    return text;
}

} // namespace

char* ScriptAtom::copyNativeText() const
{
    const ScriptAtom value = resolved();
    if (value.word < 8 || !value.isText())
        return emptyText();
    char* text = value.stringValue()->toMultiByte();
    // A null conversion result also becomes an empty text, so callers need not tell it apart from
    // a value that is not text.
    return text ? text : emptyText();
}

char* ScriptAtom::copyUTF8Text() const
{
    const ScriptAtom value = resolved();
    if (value.word < 8 || !value.isText())
        return emptyText();
    char* text = value.stringValue()->toUtf8();
    return text ? text : emptyText();
}

ScriptAtom ScriptAtom::getHolderName() const
{
    if (NamedValueHolder* h = holder())
        return h->name();
    return undefined();
}

void ScriptAtom::wrapWithName(CorePlayer* player, ScriptAtom name)
{
    if (name.tag() == kAtomTagName && name.word >= 8) {
        // Wrapping the resolved value replaces an existing holder's name instead of putting one
        // holder inside another.
        auto* h = new (player->gc(), VHgc::AllocCounted | VHgc::AllocZero) NamedValueHolder(name, resolved());
        word = pointer(h, kAtomTagHolder).word;
        return;
    }
    word = resolved().word;
}

// --- Member-value setters -------------------------------------------------------------

namespace {

// Releases the old counted word, stores, and applies the field barrier.
void assignCounted(ScriptAtom* field, ScriptAtom value)
{
    // The old reference is found through the field's own word, so it must be released before the
    // store overwrites that word. Only the field's address is known here, not its container's
    // start, hence the barrier that accepts any address.
    releaseAtomWord(field->word);
    field->word = value.word;
    retainAtomWord(value.word);
    if (value.carriesPointer()) {
        GC* gc = GC::getGC(value.getPointer());
        gc->writeBarrierAnyAddress(field);
    }
}

} // namespace

void ScriptAtom::assignStringRep(StringRep16* string)
{
    ScriptAtom value;
    value.setStringRep(string);
    assignCounted(this, value);
}

void ScriptAtom::assignString(CorePlayer* player, const char* bytes, int version)
{
    // Starts from the field's current value rather than undefined, because setString may leave the
    // word alone; null bytes before version 6 then keep the old value.
    ScriptAtom value = *this;
    value.setString(player, bytes, version);
    assignCounted(this, value);
}

void ScriptAtom::assignVexaString(CorePlayer* player, const VexaString& text, int version)
{
    ScriptAtom value;
    value.setStringFromVexaString(player, text, version);
    assignCounted(this, value);
}

void ScriptAtom::assignInt(CorePlayer* player, int32_t number)
{
    ScriptAtom value;
    value.setInt(number, player);
    assignCounted(this, value);
}

void ScriptAtom::assignNumber(CorePlayer* player, double number)
{
    ScriptAtom value;
    value.setNumber(player, number);
    assignCounted(this, value);
}

void ScriptAtom::assignObject(LegacyScriptObject* object)
{
    // Built apart from the field, since setObject writes without releasing. A null or inaccessible
    // object makes the field undefined, and a clip's object is stored as a clip reference.
    ScriptAtom value;
    value.setObject(object);
    assignCounted(this, value);
}

void ScriptAtom::clearHeapField()
{
    setAtomWithBarrier(this, undefined());
}
