// player/display/DisplayContextEntry.cpp: the table the surfaces target
// installs.
#include "player/display/DisplayContextEntry.h"

#include <atomic>

namespace {

std::atomic<const DisplayContextEntry*> g_entry { nullptr };

} // namespace

const DisplayContextEntry* DisplayContextEntry::get()
{
    // Pairs with the release store in install: whoever sees the pointer also sees what the
    // installing thread wrote into the table before it.
    return g_entry.load(std::memory_order_acquire);
}

void DisplayContextEntry::install(const DisplayContextEntry* entry)
{
    g_entry.store(entry, std::memory_order_release);
}
