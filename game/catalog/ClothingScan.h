// game/catalog/ClothingScan.h: how the clothing catalogue's bodies read a
// SKU and walk the catalogue. A SKU is an item's tag, and for a tinted item
// ":" and its colour codes joined by "-"; readers take the text before the
// first ":" as the tag and only the text up to a second ":" as the codes.
// The item list is read element by element and an item's fields by name, as
// script reads them, so an entry a test or a later table adds answers too.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <cstdint>

namespace tvmplus {

class ArrayObject;
class ScriptObject;
class String;
class Toplevel;

namespace catalog {

// No colour written for a slot.
constexpr uint32_t kNoColour = 0xFFFFFFFF;

// The text before the first ":", or sku itself when it has none; a null
// SKU raises the null-reference error.
String* baseSKU(Toplevel* t, String* sku);

// The codes of a tinted SKU in slot order (a new Array of Strings), or null
// when the SKU has no ":".
ArrayObject* skuCodes(Toplevel* t, String* sku);

// The first item of the catalogue's list whose tag is base, or null.
Atom clothingItemOf(Toplevel* t, ScriptObject* clothingData, const String* base);

} // namespace catalog
} // namespace tvmplus
