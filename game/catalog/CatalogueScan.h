// game/catalog/CatalogueScan.h: how the catalogue's queries walk its lists.
// Every list is a script Array (or Vector) read element by element, as
// script reads it, so an entry a test or a later table adds answers too.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <string>
#include <typeinfo>

namespace tvmplus::catalog {

inline bool isText(Atom value, const char* word)
{
    return atomIsString(value) && atomPointer<String>(value)->equalsLatin1(word);
}

inline bool sameText(Atom value, const String* other)
{
    return other && atomIsString(value) && atomPointer<String>(value)->equals(other);
}

inline uint32_t lengthOf(Toplevel* t, Atom list)
{
    return uint32_t(t->core()->atomToNumber(game::get(t, list, "length")));
}

// An Array's element is read by its index, as script's list[i] reads it:
// the same value the read by the name "i" finds, without making the name's
// text and looking it up for every element of every row (the colour codes'
// scans did thousands of those in a day's set-up). Anything else, a subclass
// with its own rules among it, is still read by name.
inline Atom elementOf(Toplevel* t, Atom list, uint32_t i)
{
    if (ScriptObject* object = game::objectOf(list); object && typeid(*object) == typeid(ArrayObject))
        return object->getUintProperty(i);
    return game::get(t, list, std::to_string(i));
}

// By index, as script's list[i] = value reaches an Array's or a Vector's
// element: a Vector takes no write to a property named "8", not even to one
// of its elements.
inline void setElement(Toplevel* t, Atom list, uint32_t i, Atom value)
{
    if (ScriptObject* object = game::objectOf(list))
        object->setUintProperty(i, value);
    else
        game::set(t, list, std::to_string(i), value);
}

using game::numberOf;
using game::truthOf;

// The player's save data, through the game module.
inline Atom userDataOf(Toplevel* t, Atom gameData)
{
    return game::get(t, game::get(t, gameData, gamelib::members::any::gameObj), "userData");
}

// The save data's answer to a yes-or-no question about one tag or index.
inline bool userAnswers(Toplevel* t, Atom userData, const char* question, Atom about)
{
    return truthOf(t, game::call(t, userData, question, { about }));
}

// Negative, 0 or positive as a's character codes sort before, with or
// after b's.
inline int compareCodes(const String* a, const String* b)
{
    const int32_t n = std::min(a->length(), b->length());
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t ca = a->charCodeAt(i), cb = b->charCodeAt(i);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a->length() - b->length();
}

} // namespace tvmplus::catalog
