// render/bitmap/filters/FilterListEntry.h
#pragma once

// Lets the display list's placements read their filter lists from now on
// (the display list's filter-list hooks).
void installFilterListReader();
