// runtime/workers/TransferItem.cpp
#include "runtime/workers/TransferItem.h"

#include <atomic>

namespace tvmplus {

namespace {

// Keeps one process-wide function pointer, stored with release and loaded with acquire order; the
// getter answers null until one is set.
std::atomic<TransferItemMaker> g_maker { nullptr };

} // namespace

void setTransferItemMaker(TransferItemMaker maker)
{
    g_maker.store(maker, std::memory_order_release);
}

TransferItemMaker transferItemMaker()
{
    return g_maker.load(std::memory_order_acquire);
}

} // namespace tvmplus
