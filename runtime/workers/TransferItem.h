// runtime/workers/TransferItem.h
//
// TransferItem: a value on its way from one worker to another. It holds no
// collected memory (plain values by value, shared native states by counted
// reference, anything else as serialised bytes) and makes the value anew
// in the VM that receives it. Its owner (a shared-property table, a channel
// queue) destroys it.
//
// The kinds live with the builtin classes, which register the maker that
// turns a script value into an item (setTransferItemMaker).
#pragma once

#include <memory>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Toplevel;

class TransferItem {
public:
    virtual ~TransferItem() = default;
    // The value as an atom of the receiving toplevel's VM; may throw there.
    virtual Atom createOnReceiver(Toplevel* toplevel) = 0;
};

// Turns value, of the calling toplevel's VM, into an item; null for
// undefined. Throws the errors of serialisation in the calling VM.
using TransferItemMaker = std::unique_ptr<TransferItem> (*)(Toplevel* toplevel, Atom value);
void setTransferItemMaker(TransferItemMaker maker);
TransferItemMaker transferItemMaker();

} // namespace tvmplus
