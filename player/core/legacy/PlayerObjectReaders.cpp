// player/core/legacy/PlayerObjectReaders.cpp: plain legacy objects read
// as rectangles, points, matrices and number arrays, the copies the legacy
// native objects return, and the file-type list of file browsing.
#include "player/core/legacy/PlayerObjectReaders.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/SafeToRect.h"
#include "player/display/DisplayGeometry.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/gc/SystemAlloc.h"

#include <string>

namespace {

// Turns plain script objects into native geometry and into fresh copies holding plain numbers.
// Values pass through objectOf first, and members are then fetched by name and converted by the
// player. The readers fill a caller's structure and report failure with false, while the copiers
// replace the caller's ScriptAtom. Fetching or converting a member may end the source object's
// life, so the number copiers hold a weak reference and test it between steps. The name tables fix
// the order in which members are read, and the readers index their results by it.
const char* const kRectNames[] = { "x", "y", "width", "height" };
const char* const kPointNames[] = { "x", "y" };
const char* const kMatrixNames[] = { "a", "b", "c", "d", "tx", "ty" };

// The value is resolved before its type is tested, so the test sees what it stands for; null means
// it is not an object.
LegacyScriptObject* objectOf(ScriptAtom value)
{
    value = value.resolved();
    return value.typeCode() == kAtomTypeObject ? value.objectValue() : nullptr;
}

} // namespace

// All four numbers are gathered before out is written, so a missing property leaves the rectangle
// untouched.
bool PlayerObjectReaders::rectFromObject(ScriptAtom value, SRECT* out)
{
    LegacyScriptObject* object = objectOf(value);
    if (!object)
        return false;
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        ScriptAtom member;
        if (!m_player.getPropertyByName(object, kRectNames[i], &member))
            return false;
        numbers[i] = m_player.toNumber(member, false);
    }
    out->xmin = saturateDoubleToInt32(numbers[0]);
    out->ymin = saturateDoubleToInt32(numbers[1]);
    // The width is added as a double to the already converted xmin, and only the sum is cut to an
    // integer. With x -5 and width 2.7 the sum -2.3 gives -2, where SafeToRect cuts the width
    // first and gives -5 + 2 = -3.
    out->xmax = saturateDoubleToInt32(numbers[2] + out->xmin);
    out->ymax = saturateDoubleToInt32(numbers[3] + out->ymin);
    return true;
}

// Unlike rectFromObject, each member becomes an integer before the edges are summed; out is
// written only once all four have passed.
bool SafeToRect(CorePlayer* player, ScriptAtom value, SRECT* out)
{
    LegacyScriptObject* object = objectOf(value);
    if (!object)
        return false;
    int32_t numbers[4];
    for (int i = 0; i < 4; ++i) {
        ScriptAtom member;
        if (!player->getPropertyByName(object, kRectNames[i], &member))
            return false;
        // The refusal comes before toNumber, so an object member is never converted.
        if (member.typeCode() == kAtomTypeObject) {
            VexaString notice;
            notice.appendFormat(
                "SafeToRect(): '%s' must be numeric. Object.valueOf() is not supported.\n", kRectNames[i]);
            player->traceNotice(notice.c_str());
            return false;
        }
        numbers[i] = saturateDoubleToInt32(player->toNumber(member, false));
    }
    out->xmin = numbers[0];
    // The sum is formed in 64 bits because two 32-bit values can exceed the 32-bit range; it is
    // then limited instead of wrapping.
    out->xmax = saturateInt32(int64_t(numbers[0]) + numbers[2]);
    out->ymin = numbers[1];
    out->ymax = saturateInt32(int64_t(numbers[1]) + numbers[3]);
    return true;
}

// Both properties must be found before either is converted, so on failure x and y keep their old
// values.
bool PlayerObjectReaders::pointFromObject(ScriptAtom value, int32_t* x, int32_t* y)
{
    LegacyScriptObject* object = objectOf(value);
    ScriptAtom mx;
    ScriptAtom my;
    if (!object || !m_player.getPropertyByName(object, "x", &mx)
        || !m_player.getPropertyByName(object, "y", &my))
        return false;
    *x = saturateDoubleToInt32(m_player.toNumber(mx, false));
    *y = saturateDoubleToInt32(m_player.toNumber(my, false));
    return true;
}

bool PlayerObjectReaders::matrixFromObject(ScriptAtom value, MATRIX* out)
{
    LegacyScriptObject* object = objectOf(value);
    if (!object)
        return false;
    *out = MATRIX::identity();
    // The pointers follow the order of kMatrixNames, and the index also picks the scale: the first
    // four are factors, the last two distances. An a of 1.5 is stored as 98304, a tx of 10 as 200.
    // Reordering one list without the other would mix up fields.
    int32_t* fields[] = { &out->a, &out->b, &out->c, &out->d, &out->tx, &out->ty };
    for (int i = 0; i < 6; ++i) {
        ScriptAtom member;
        if (!m_player.getPropertyByName(object, kMatrixNames[i], &member))
            return false;
        const double number = m_player.toNumber(member, false);
        // Scale and skew in 16.16, translation from pixels to twips.
        *fields[i] = saturateDoubleToInt32(number * (i < 4 ? 65536.0 : 20.0));
    }
    return true;
}

// The native data is an untyped pointer, so the kind has to match before the cast; out is written
// only after all checks.
bool PlayerObjectReaders::matrixFromLegacyMatrix(ScriptAtom value, MATRIX* out)
{
    LegacyScriptObject* object = objectOf(value);
    if (!object || object->kind() != kKindLegacyMatrix || !object->nativeData())
        return false;
    *out = *static_cast<const MATRIX*>(object->nativeData());
    return true;
}

// A value that is no object gives -1 and stays as it was. Only elements that are objects are
// converted; strings and other simple values are pushed unchanged.
int32_t PlayerObjectReaders::copyArrayAsNumbers(ScriptAtom& value, int32_t count)
{
    LegacyScriptObject* source = objectOf(value);
    if (!source)
        return -1;
    VHgc::GCWeakRef* alive = VHgc::GC::getWeakRef(source);
    if (count == -1) {
        ScriptAtom length;
        m_player.getPropertyByName(source, "length", &length);
        count = m_player.valueToInteger(length);
    }
    // A negative length, or a negative count other than -1, gives an empty array and the answer 0.
    if (count < 0)
        count = 0;
    LegacyScriptObject* copy = m_player.newArray(uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        ScriptAtom element;
        source->getElementAt(i, &element);
        // Reading an element can end the source's life, so the test comes before the element is
        // used and before the source is read again.
        if (!alive->get()) {
            value = ScriptAtom::undefined();
            return -1;
        }
        if (element.typeCode() == kAtomTypeObject)
            element = m_player.numberAtom(m_player.toNumber(element, false));
        copy->push(element, 0);
    }
    // The last element's conversion runs after the loop's own test, so the source is tested once
    // more before the copy is handed out.
    if (!alive->get()) {
        value = ScriptAtom::undefined();
        return -1;
    }
    value = ScriptAtom::object(copy);
    return count;
}

// The count that copyArrayAsNumbers answers is dropped here; a caller sees the outcome only in
// value.
void PlayerObjectReaders::copyArrayAsNumbersOrLength(ScriptAtom& value, int32_t count)
{
    copyArrayAsNumbers(value, count == 0 ? -1 : count);
}

// A property the source lacks is left out of the copy, not set to zero: with the point names, an
// object holding only x 3 gives a copy holding only x 3. A value that is no object is left alone.
void PlayerObjectReaders::copyNamedNumbers(ScriptAtom& value, const char* const* names, int32_t count)
{
    LegacyScriptObject* source = objectOf(value);
    if (!source)
        return;
    VHgc::GCWeakRef* alive = VHgc::GC::getWeakRef(source);
    LegacyScriptObject* copy = m_player.newLegacyObject(uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        ScriptAtom member;
        if (!m_player.getPropertyByName(source, names[i], &member))
            continue;
        if (!alive->get())
            break;
        copy->setMemberByName(names[i], m_player.numberAtom(m_player.toNumber(member, false)), 0);
    }
    // This test also covers a source that died during the last conversion, after the loop's own
    // check.
    value = alive->get() ? ScriptAtom::object(copy) : ScriptAtom::undefined();
}

void PlayerObjectReaders::copyRectNumbers(ScriptAtom& value)
{
    copyNamedNumbers(value, kRectNames, 4);
}

void PlayerObjectReaders::copyPointNumbers(ScriptAtom& value)
{
    copyNamedNumbers(value, kPointNames, 2);
}

void PlayerObjectReaders::copyMatrixNumbers(ScriptAtom& value)
{
    copyNamedNumbers(value, kMatrixNames, 6);
}

// Converter turns the values into text, while m_player owns the new list, entries and strings. A
// value that is no object is replaced by an empty list.
void PlayerObjectReaders::copyFileTypeFilter(CorePlayer* converter, ScriptAtom& value)
{
    LegacyScriptObject* source = objectOf(value);
    LegacyScriptObject* list = m_player.newLegacyObject(0);
    const int32_t count = source ? source->getLength() : 0;
    // The C string belongs to this lambda and is released once the atom has been set from it; a
    // null conversion counts as empty text.
    auto textOf = [&](ScriptAtom member) {
        char* text = converter->valueToNewCString(member);
        ScriptAtom result;
        result.setString(&m_player, text ? text : "", m_player.currentQMVVersion());
        VHgc::systemFree(text);
        return result;
    };
    for (int32_t i = 0; i < count; ++i) {
        ScriptAtom element;
        source->getElementAt(i, &element);
        LegacyScriptObject* entry = objectOf(element);
        // An element that is no object goes into the new list as it is, keeping its position.
        if (!entry) {
            list->push(element, 0);
            continue;
        }
        LegacyScriptObject* filter = m_player.newLegacyObject(0);
        ScriptAtom description;
        ScriptAtom extension;
        ScriptAtom macType;
        // The pair is set only when both reads succeed. The entry is still pushed without them,
        // possibly with macType alone or empty.
        if (m_player.getPropertyByName(entry, "description", &description)
            && m_player.getPropertyByName(entry, "extension", &extension)) {
            filter->setMemberByName("description", textOf(description), 0);
            filter->setMemberByName("extension", textOf(extension), 0);
        }
        if (m_player.getPropertyByName(entry, "macType", &macType))
            filter->setMemberByName("macType", textOf(macType), 0);
        list->push(ScriptAtom::object(filter), 0);
    }
    value = ScriptAtom::object(list);
}
