// runtime/workers/player/PlayerTransferItems.h
//
// The kinds of transfer item the player adds: a message channel and a
// worker cross by counted reference to their shared state, and arrive in
// each VM as the one object that stands for that state there.
#pragma once

#include <memory>

#include "runtime/vm/core/Atom.h"
#include "runtime/workers/TransferItem.h"

namespace tvmplus {

class Toplevel;

// The item for a MessageChannel or Worker object; false for other values.
bool makePlayerTransferItem(Toplevel* toplevel, Atom value, std::unique_ptr<TransferItem>& item);

} // namespace tvmplus
