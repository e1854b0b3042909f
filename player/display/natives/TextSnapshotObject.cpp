// player/display/natives/TextSnapshotObject.cpp
#include "player/display/natives/TextSnapshotObject.h"

#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

// Creates the script object that wraps one text snapshot record and forwards script's calls to it.
// The object is built first through the class's native creation path, and only then is the record
// moved in, so the object becomes its sole owner. Until that move the record pointer is null, and
// the members cover that state with a neutral answer: zero, minus one, false, an empty string,
// null or no action. Text comes back from the record as UTF-16 and is turned into a script string,
// while glyph runs are unpacked into an array of plain objects.
TextSnapshotObject* TextSnapshotObject::create(Toplevel* toplevel, std::unique_ptr<TextSnapshotRecord> record)
{
    auto* type = platformlib::TextSnapshot_class<TextSnapshotClass>(toplevel);
    Atom receiver = kUndefinedAtom;
    const Atom made
        = type->constructNative(ClassClosure::createNativeInstance<TextSnapshotObject>, 0, &receiver);
    auto* snapshot = static_cast<TextSnapshotObject*>(atomPointer<ScriptObject>(made));
    snapshot->m_record = std::move(record);
    return snapshot;
}

// The length is passed explicitly, so text holding a zero unit is not cut short there and an empty
// string needs no special case.
String* TextSnapshotObject::stringOf(const std::u16string& text)
{
    return core()->newStringUTF16(text.data(), int32_t(text.size()));
}

int32_t TextSnapshotObject::getCharCount()
{
    return m_record ? m_record->charCount() : 0;
}

// The null check comes before the record check, so a null search text raises an error even on an
// object without a record. Without a record the answer is -1, as for text that cannot be found.
int32_t TextSnapshotObject::findText(int32_t beginIndex, String* textToFind, bool caseSensitive)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(textToFind, "textToFind");
    if (!m_record)
        return -1;
    const StringUtf16Copy units(textToFind);
    // The record takes a std::u16string, so the units are copied out with their explicit length;
    // wanted then lives until the search returns.
    const std::u16string wanted(units.units(), size_t(units.length()));
    return m_record->findText(beginIndex, &wanted, caseSensitive);
}

// Turns script's exclusive end into the record's inclusive one: beginIndex 2 and endIndex 5 ask
// about characters 2 to 4. The subtraction runs in 64 bits because INT32_MIN - 1 would overflow an
// int32_t. getText and setSelected convert their ends the same way.
bool TextSnapshotObject::getSelected(int32_t beginIndex, int32_t endIndex)
{
    return m_record && m_record->getSelected(beginIndex, int32_t(int64_t(endIndex) - 1));
}

String* TextSnapshotObject::getSelectedText(bool includeLineEndings)
{
    return stringOf(m_record ? m_record->getSelectedText(includeLineEndings) : std::u16string());
}

String* TextSnapshotObject::getText(int32_t beginIndex, int32_t endIndex, bool includeLineEndings)
{
    if (!m_record)
        return stringOf(std::u16string());
    return stringOf(m_record->getText(beginIndex, int32_t(int64_t(endIndex) - 1), includeLineEndings));
}

double TextSnapshotObject::hitTestTextNearPos(double x, double y, double maxDistance)
{
    // Without a record the result is -1, which cannot be mistaken for character index 0.
    return m_record ? m_record->hitTestTextNearPos(x, y, maxDistance) : -1;
}

void TextSnapshotObject::setSelectColor(uint32_t hexColor)
{
    if (m_record)
        m_record->setSelectColor(hexColor);
}

void TextSnapshotObject::setSelected(int32_t beginIndex, int32_t endIndex, bool select)
{
    if (m_record)
        m_record->setSelected(beginIndex, int32_t(int64_t(endIndex) - 1), select);
}

// One plain Object per glyph, its members in the order the run information
// lists them: what reading the legacy objects back through the object
// encoding makes of them (numbers stay Numbers, names Strings). No glyph in
// the range, a container that went away or a font name that could not be
// read gives null.
ArrayObject* TextSnapshotObject::getTextRunInfo(int32_t beginIndex, int32_t endIndex)
{
    std::vector<StaticGlyphRunInfo> runs;
    if (!m_record || !m_record->getTextRunInfo(beginIndex, endIndex, &runs) || runs.empty())
        return nullptr;
    Toplevel* top = toplevel();
    TvmCore* vm = core();
    ArrayObject* list = arrayClassOf(top)->newArray();
    ClassClosure* objectClass = top->builtinClass(builtinlib::classes::Object);
    for (const StaticGlyphRunInfo& run : runs) {
        // The one slot is the receiver; the argument count of 0 leaves it out.
        Atom argv[1] = { kNullObjectAtom };
        const Atom item = objectClass->construct(0, argv);
        // Sets one member on the current item. The order of the calls below is the order in which
        // the members are created, so moving a call changes that order.
        const auto put = [&](const char* name, Atom value) {
            top->setPublicProperty(item, vm->internStringLatin1(name), value);
        };
        const auto number = [&](const char* name, double value) { put(name, vm->doubleToAtom(value)); };
        // A run without a font gets no "font" member at all, rather than a null one.
        if (run.hasFont)
            put("font",
                vm->newStringUTF8(
                      reinterpret_cast<const uint8_t*>(run.fontName.data()), int32_t(run.fontName.size()))
                    ->toAtom());
        number("color", run.color);
        number("indexInRun", run.indexInRun);
        number("height", run.height);
        static const char* const kMatrixNames[4] = { "matrix_a", "matrix_b", "matrix_c", "matrix_d" };
        for (int i = 0; i < 4; ++i)
            number(kMatrixNames[i], run.matrix[i]);
        number("matrix_tx", run.tx);
        number("matrix_ty", run.ty);
        put("selected", run.selected ? kTrueAtom : kFalseAtom);
        if (run.hasCorners) {
            // Positions 6 and 7 are the digit and the axis letter, rewritten in place to give
            // corner0x, corner0y, corner1x and so on up to corner3y. The letter must go back to x
            // in each round, since the round before left it at y.
            char name[] = "corner0x";
            for (int k = 0; k < 4; ++k) {
                name[6] = char('0' + k);
                name[7] = 'x';
                number(name, run.corners[k][0]);
                name[7] = 'y';
                number(name, run.corners[k][1]);
            }
        }
        list->push(item);
    }
    return list;
}

} // namespace tvmplus
