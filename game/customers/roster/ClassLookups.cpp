// game/customers/roster/ClassLookups.cpp
#include "game/customers/roster/ClassLookups.h"

#include "game/core/ScriptCalls.h"

namespace tvmplus::roster {

namespace {

// Live scopes form a per-thread stack linked through m_outer: construction pushes, destruction
// pops, and find searches from the top.
thread_local ClassLookups* t_innermost = nullptr;

} // namespace

ClassLookups::ClassLookups(Toplevel* toplevel)
    : m_toplevel(toplevel)
    , m_outer(t_innermost)
{
    t_innermost = this;
}

ClassLookups::~ClassLookups()
{
    // Scopes must end in reverse order of construction, on their own thread, or this restores the
    // wrong one.
    t_innermost = m_outer;
}

Atom ClassLookups::find(Toplevel* toplevel, std::string_view qualifiedName)
{
    ClassLookups* scope = t_innermost;
    // Scopes of different toplevels can nest; skipping the others keeps one toplevel's classes
    // from answering for another.
    while (scope && scope->m_toplevel != toplevel)
        scope = scope->m_outer;
    if (!scope)
        return game::definition(toplevel, qualifiedName);
    for (const auto& [name, found] : scope->m_found)
        if (name == qualifiedName)
            return found;
    const Atom found = game::definition(toplevel, qualifiedName);
    // The key is an owned copy, since the caller's view may not outlive this call.
    scope->m_found.emplace_back(std::string(qualifiedName), found);
    return found;
}

} // namespace tvmplus::roster
