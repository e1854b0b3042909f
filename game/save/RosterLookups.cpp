// game/save/RosterLookups.cpp
#include "game/save/RosterLookups.h"

#include "game/customers/roster/RosterRows.h"

#include <cmath>

namespace tvmplus::game {

namespace {

// Answers from the generated rows alone, without calling script. A row is a list of field
// assignments searched by field name, and a name field not assigned as text reads as this
// placeholder. Index 0 has no row, so the functions that take an index treat it apart.
constexpr std::string_view kPlaceholder = "Placeholder";

const roster::RosterEntry* entryAt(double index)
{
    const auto entries = roster::rosterEntries();
    // Rejects NaN, fractions, 0 and anything past the last row before the cast to size_t, which is
    // undefined for a double out of range. Index 3 reads entries[2].
    if (!(index >= 1) || index > double(entries.size()) || std::floor(index) != index)
        return nullptr;
    // Rows are in registry order, one an index.
    return &entries[size_t(index) - 1];
}

const roster::Assignment* fieldOf(const roster::RosterEntry& entry, std::string_view field)
{
    for (const roster::Assignment& assignment : entry.fields)
        if (assignment.field == field)
            return &assignment;
    return nullptr;
}

std::string_view textField(const roster::RosterEntry& entry, std::string_view field)
{
    const roster::Assignment* assignment = fieldOf(entry, field);
    return assignment && assignment->kind == roster::Assigned::kText ? assignment->texts[0] : kPlaceholder;
}

} // namespace

double rosterIndexOf(std::string_view name)
{
    // Index 0 is not searched, so "Placeholder" finds the first row that lacks one of the two
    // names, or -1.
    for (const roster::RosterEntry& entry : roster::rosterEntries())
        if (textField(entry, "customerName") == name || textField(entry, "customerClipName") == name)
            return entry.index;
    return -1;
}

std::string_view rosterClipName(double index)
{
    if (index == 0)
        return kPlaceholder;
    const roster::RosterEntry* entry = entryAt(index);
    return entry ? textField(*entry, "customerClipName") : std::string_view();
}

bool rosterInPool(double index)
{
    const roster::RosterEntry* entry = entryAt(index);
    if (!entry)
        return index == 0;
    // A row is in the pool unless notInPool is assigned as a true boolean; a missing flag or one
    // of another kind leaves it in.
    const roster::Assignment* flag = fieldOf(*entry, "notInPool");
    return !(flag && flag->kind == roster::Assigned::kBoolean && flag->number != 0);
}

double rosterTotal()
{
    return double(roster::rosterEntries().size()) + 1;
}

} // namespace tvmplus::game
