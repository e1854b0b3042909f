// player/display/FilterListHooks.cpp: the registered filter-list table.
#include "player/display/FilterListHooks.h"

#include <atomic>

namespace {

// Holds the registered table as an atomic pointer, so a reader on another thread sees either null
// or a whole pointer; the table itself is not copied.
std::atomic<const FilterListHooks*> g_filterListHooks { nullptr };

} // namespace

void setFilterListHooks(const FilterListHooks* hooks)
{
    g_filterListHooks.store(hooks);
}

const FilterListHooks* filterListHooks()
{
    return g_filterListHooks.load();
}
