// render/bitmap/filters/FilterListEntry.h
#pragma once

// Lets filter lists read the bitmap filters' records and the display
// list's placements read their filter lists from now on (the list's record
// readers and the display list's filter-list hooks).
void installFilterListReader();
