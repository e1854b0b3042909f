// game/save/SlotKeys.h: the keys of a save slot's data object and where
// each key's value comes from, in the order the full save writes them. One
// table serves every writer; a part writer names its keys in its own order.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <span>
#include <string_view>

namespace tvmplus {

class ScriptObject;

namespace game {

enum class SlotValue {
    Field, // the record's field as it stands
    Copy, // a new array with the field's elements
    DeepCopy, // the field's array of arrays, each inner array copied too
    Worker, // the player's worker as its plain save object
    Waiter, // the waiter, the same way
    MedalProgress, // the badge manager's tallies, not the field
};

struct SlotKey {
    std::string_view key;
    std::string_view field; // empty where the value is not a field's
    SlotValue value;
    bool fullSave; // written by every full save ("character" is not)
};

// Every key, in the full save's order.
std::span<const SlotKey> slotKeys();
// The keys of the part writers, each in its own order.
std::span<const std::string_view> lobbyKeys();
std::span<const std::string_view> specialKeys();
std::span<const std::string_view> characterKeys();

// The entry of key; null for a key that is not a slot's.
const SlotKey* findSlotKey(std::string_view key);
// The value that the record's writers store under the key.
Atom slotValue(ScriptObject* userData, const SlotKey& key);
// Writes each key's value into the data object, in order.
void writeSlotKeys(ScriptObject* userData, Atom data, std::span<const std::string_view> keys);
void writeFullSave(ScriptObject* userData, Atom data);

} // namespace game
} // namespace tvmplus
