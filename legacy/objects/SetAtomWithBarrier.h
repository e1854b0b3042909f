// legacy/objects/SetAtomWithBarrier.h
//
// setAtomWithBarrier: stores a legacy value into a slot of a collected
// object when it differs from what the slot holds (both seen through a
// holder): the container is found from the slot's address and the value is
// stored with the counted field store and its barrier.
#pragma once

#include "legacy/objects/ScriptAtom.h"

void setAtomWithBarrier(ScriptAtom* slot, ScriptAtom value);
