// game/progress/BadgeParts.h: what the badge record, the badge manager and
// the album's classes share: reading a badge's parameter object as script
// reads it (an own key present or not, String() and Number() of a value),
// the catalogue's makers, and the badge fields by name.
#pragma once

#include "game/core/ScriptValues.h"
#include "runtime/vm/core/Atom.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tvmplus {

class ArrayObject;
class MethodEnv;
class MovieClipObject;
class ScriptObject;
class String;
class Toplevel;

namespace badgeparts {

// params.hasOwnProperty(key); false for no parameter object.
bool present(Toplevel* t, Atom params, std::string_view key);
// The value converted as a typed field takes it: Number() (NaN when
// absent), String() (null for an absent or null value), Boolean().
using game::numberAt;
Atom textAt(Toplevel* t, Atom params, std::string_view key);
bool truthAt(Toplevel* t, Atom params, std::string_view key);
// A copy of an Array; any other value as it is.
Atom copied(Toplevel* t, Atom value);
// What a section screen's constructor keeps (the album, the cookbook, the
// statistics page): its module, container and parameters, "inMenu" taken
// from them when given; then it sets itself up.
void constructSection(ScriptObject* self, MovieClipObject* gameObj, MovieClipObject* container, Atom params);

// object[name] as a Number, a Boolean, and whether it is that text.
using game::numberOf;
bool truthOf(Toplevel* t, Atom object, std::string_view name);
bool isText(Atom value, std::string_view text);
bool textIs(Toplevel* t, Atom object, std::string_view name, std::string_view text);

// The catalogue's makers, which the generated constructor calls row by row.
class CatalogueMaker {
public:
    explicit CatalogueMaker(Toplevel* t);
    Atom params() const;
    void put(Atom params, std::string_view key, std::string_view value) const;
    void put(Atom params, std::string_view key, double value) const;
    void putTrue(Atom params, std::string_view key) const;
    void putList(Atom params, std::string_view key, std::initializer_list<std::string_view> items) const;
    Atom badge(std::string_view kind, Atom params) const;
    Atom sticker(std::string_view sku, double x, double y, double page) const;

private:
    Toplevel* m_t;
    Atom m_object;
    Atom m_challenge;
    Atom m_sticker;
};

// The constructor's last steps: the two queues, the base, the game module.
void finishManager(
    ScriptObject* self, MovieClipObject* gameObj, ArrayObject* badges, ArrayObject* stickers, MethodEnv* env);

// A new empty Vector.<C> of the class of that qualified name, and a
// Vector.<int>, as the typed fields of the album's classes hold them.
Atom vectorOf(Toplevel* t, std::string_view elementClass);
Atom intVector(Toplevel* t);

// The three-digit badge number of an index ("001" for 0).
std::string badgeNumber(double index);

} // namespace badgeparts
} // namespace tvmplus
