// player/xml/XMLTag16.cpp
#include "player/xml/XMLTag16.h"

#include "player/xml/XMLMemory.h"

void XMLTag16::clear()
{
    while (XMLTag16Attribute* attribute = attributes) {
        // Steps to the next node before freeing this one, which owns its name and value.
        attributes = attribute->next;
        xmlFree(attribute->name);
        xmlFree(attribute->value);
        xmlFree(attribute);
    }
    type = 0;
    empty = 0;
    hasReference = false;
    endTag = false;
    textOffset = 0;
    textLength = 0;
}

// Linking at the head needs no walk and leaves the list in reverse document order.
void XMLTag16::pushAttribute(XMLTag16Attribute* attribute)
{
    attribute->next = attributes;
    attributes = attribute;
}
