// render/software/surfaces/cached/CachedSurfaceEntry.h
//
// The cached surfaces as the display list reaches them: installs the
// table of player/display/CachedSurfaceHooks.h. Idempotent.
#pragma once

class FilterList;
class SObject;
class CorePlayer;

void installCachedSurfaces();

// The node's filters from now on (copies of list's; an empty list removes
// them): the filters reason follows, the filter output is redone and the
// player told that cached geometry changed.
void setNodeFilters(SObject* node, CorePlayer* player, const FilterList& list);
