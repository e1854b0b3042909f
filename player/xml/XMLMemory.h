// player/xml/XMLMemory.h
//
// Memory of the tokenizers' token copies. It comes from the player's
// allocator, asked to fail rather than abort, so that a copy that cannot be
// had ends the call with kXMLOutOfMemory instead of the out-of-memory abort.
// Every request counts with VHgc::AllocationFaults, so a test can make any
// one of them fail.
#pragma once

#include "player/xml/XMLTokens.h"

#include <cstddef>

// Null when the memory cannot be had.
void* xmlAllocate(size_t bytes);
void xmlFree(void* memory);

// Pushes to tag a new Attribute of the copies copy(begin, end) makes of
// the name and the value (null when it cannot make one): kXMLToken, or
// kXMLOutOfMemory with nothing pushed and nothing kept.
template <class Attribute, class Tag, class Char, class Copy>
int pushAttributeCopy(
    Tag& tag, const Char* name, const Char* nameEnd, const Char* value, const Char* valueEnd, Copy&& copy)
{
    auto* attribute = static_cast<Attribute*>(xmlAllocate(sizeof(Attribute)));
    if (!attribute)
        return kXMLOutOfMemory;
    attribute->name = copy(name, nameEnd);
    attribute->value = attribute->name ? copy(value, valueEnd) : nullptr;
    if (!attribute->value) {
        xmlFree(attribute->name);
        xmlFree(attribute);
        return kXMLOutOfMemory;
    }
    tag.pushAttribute(attribute);
    return kXMLToken;
}
