// runtime/builtins/xml/E4XTag.h
//
// E4XTag: the token record E4XParser fills, owned by its caller (on the
// stack, where the collector finds its strings): the token text, its type,
// whether an element tag ended with "/>", and the tag's attributes as
// alternating names and values in document order.
#pragma once

#include <cstdint>

#include "runtime/vm/core/RCList.h"

namespace tvmplus {

class String;

struct E4XTag {
    explicit E4XTag(VHgc::GC* gc)
        : attributes(gc, 8)
    {
    }

    void reset()
    {
        text = nullptr;
        type = 0;
        emptyElement = false;
        attributes.clear();
    }
    uint32_t attributeCount() const { return attributes.length() / 2; }
    String* attributeName(uint32_t i) const { return attributes.get(2 * i); }
    String* attributeValue(uint32_t i) const { return attributes.get(2 * i + 1); }

    String* text = nullptr;
    int32_t type = 0;
    bool emptyElement = false;
    RCList<String*> attributes;
};

} // namespace tvmplus
