// player/xml/XMLTag.cpp
#include "player/xml/XMLTag.h"

#include "player/core/base/NumberText.h"
#include "player/core/base/VexaString.h"
#include "player/xml/XMLMemory.h"

void XMLTag::clear()
{
    // The inline buffer is part of the tag and must not reach xmlFree.
    if (text != buffer)
        xmlFree(text);
    while (XMLTagAttribute* attribute = attributes) {
        // The link is read before its node is freed; when the loop ends, attributes is null again.
        attributes = attribute->next;
        xmlFree(attribute->name);
        xmlFree(attribute->value);
        xmlFree(attribute);
    }
    text = nullptr;
    type = 0;
    empty = false;
}

// The list starts with the newest attribute, so a="1" a="2" answers "2". The result belongs to the
// tag and dies with the next clear.
const char* XMLTag::getAttribute(const char* name) const
{
    for (const XMLTagAttribute* attribute = attributes; attribute; attribute = attribute->next)
        if (VexaString::stringsEqualNoCase(attribute->name, name))
            return attribute->value;
    return nullptr;
}

bool XMLTag::getAttributeNumber(const char* name, double* out) const
{
    const char* value = getAttribute(name);
    return value && textToNumber(value, out, false);
}

bool XMLTag::getAttributeInt(const char* name, int32_t* out) const
{
    const char* value = getAttribute(name);
    return value && parseIntegerRadix(value, out, 10, false);
}

char* XMLTag::allocateText(size_t length)
{
    if (text != buffer)
        xmlFree(text);
    // The terminator needs a place too: 31 bytes still fit the 32-byte buffer, while 32 bytes get
    // a block of 33.
    text = length < kInlineText ? buffer : static_cast<char*>(xmlAllocate(length + 1));
    return text;
}

void XMLTag::pushAttribute(XMLTagAttribute* attribute)
{
    attribute->next = attributes;
    attributes = attribute;
}
