// game/save/SlotFiles.h: the slot's shared object, which the record's
// writers, the new slot and the load open alike.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ScriptObject;

namespace game {

// SharedObject.getLocal(saveSlotPrefix + slot, "/", false).
Atom openSaveSlot(ScriptObject* userData, double slot);

} // namespace game
} // namespace tvmplus
