// text/classic/FormatStackEntry.cpp
#include "text/classic/FormatStackEntry.h"

// Copies the tag and both formats into a heap entry that becomes the new top, linked to the one it
// covers.
void FormatStackEntry::push(
    FormatStackEntry** stack, const char* tag, const ECharFormat& charFormat, const EParaFormat& paraFormat)
{
    auto* entry = new FormatStackEntry;
    entry->previous = *stack;
    entry->hasTagName = tag != nullptr;
    if (tag)
        entry->tagName = tag;
    entry->charFormat = charFormat;
    entry->paraFormat = paraFormat;
    *stack = entry;
}
