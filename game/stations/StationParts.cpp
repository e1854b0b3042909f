// game/stations/StationParts.cpp: the stations' shared shapes.
#include "game/stations/StationParts.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::game::stations {

// Converts C++ values to script atoms and back, and reads, sets and calls members of script
// objects by name for the station code. A null object or text becomes the script's null, and the
// tests compare exact atoms or text without converting the value first. The layout, clip and sound
// helpers look up their script class or manager on each call and pass on what the script method
// returned.
Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

Atom atomOf(String* text)
{
    return text ? text->toAtom() : kNullAtom;
}

Atom boolAtom(bool value)
{
    return value ? kTrueAtom : kFalseAtom;
}

void setNumber(Toplevel* t, Atom object, std::string_view name, double value)
{
    set(t, object, name, number(t, value));
}

void setFlag(Toplevel* t, Atom object, std::string_view name, bool value)
{
    set(t, object, name, boolAtom(value));
}

bool isTrue(Toplevel* t, Atom object, std::string_view name)
{
    // Nothing is converted: the number 1, a non-empty text or an object gives false, just like a
    // missing flag.
    return get(t, object, name) == kTrueAtom;
}

bool isText(Atom value, std::string_view wanted)
{
    // The type test must come first, because atomPointer only reinterprets the atom's bits as a
    // String.
    return atomIsString(value)
        && std::string_view(StringUtf8Copy(atomPointer<String>(value)).c_str()) == wanted;
}

bool sameText(String* a, String* b)
{
    // Two nulls count as the same text and one null matches nothing. This is settled before any
    // UTF-8 copy is made.
    if (!a || !b)
        return a == b;
    return std::string_view(StringUtf8Copy(a).c_str()) == std::string_view(StringUtf8Copy(b).c_str());
}

String* stringOf(Atom value)
{
    return atomIsString(value) ? atomPointer<String>(value) : nullptr;
}

bool isChildOf(Toplevel* t, Atom object, Atom parent)
{
    // The null test keeps the property read off a null object. The parent is not tested, so a null
    // one would match an object whose own parent reads as null.
    return !atomIsNullOrUndefined(object) && get(t, object, "parent") == parent;
}

double layoutX(Toplevel* t, double narrow, double middle, double wide)
{
    return numberOf(t,
        call(t, definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
            { number(t, narrow), number(t, middle), number(t, wide) }));
}

Atom libraryClip(Toplevel* t, Atom symbolName, bool mouseEnabled, bool mouseChildren)
{
    return call(t, definition(t, "quillane.api.utils.ClipUtility"),
        gamelib::members::ClipUtility::getNewMovieClip,
        { symbolName, boolAtom(mouseEnabled), boolAtom(mouseChildren) });
}

Atom libraryClip(Toplevel* t, std::string_view symbolName, bool mouseEnabled, bool mouseChildren)
{
    return libraryClip(t, textAtom(t, symbolName), mouseEnabled, mouseChildren);
}

void trace(Toplevel* t, std::initializer_list<Atom> parts)
{
    logDebug(t, join(t, parts));
}

Atom playEffect(Toplevel* t, Atom gameModule, std::string_view name, bool loop)
{
    return call(t, get(t, gameModule, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound,
        { textAtom(t, name), boolAtom(loop), number(t, -1), number(t, 0), number(t, 0), kFalseAtom });
}

} // namespace tvmplus::game::stations
