// runtime/builtins/classes/WorkerTransferItems.h
//
// The transfer items of the builtin classes and the maker that picks one
// for a value leaving a worker: int, number and boolean by value; byte
// arrays, mutexes and conditions by their shared native state (one object
// per state in each toplevel); undefined makes none; anything else travels
// serialised in object encoding 3 and is read anew at every arrival.
#pragma once

#include <memory>

#include "runtime/workers/TransferItem.h"

namespace tvmplus {

// The maker installBuiltinClasses registers (setTransferItemMaker).
std::unique_ptr<TransferItem> makeWorkerTransferItem(Toplevel* toplevel, Atom value);

} // namespace tvmplus
