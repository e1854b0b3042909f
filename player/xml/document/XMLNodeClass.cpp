// player/xml/document/XMLNodeClass.cpp
#include "player/xml/document/XMLNodeClass.h"

#include <cstring>

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The entity of one of the five escaped characters, or null.
const char* entityOf(uint32_t unit)
{
    switch (unit) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

} // namespace

String* escapeXMLEntities(TvmCore* core, String* value)
{
    if (!value)
        return core->emptyString();
    const int32_t length = value->length();
    int32_t first = 0;
    while (first < length && !entityOf(value->charCodeAt(first)))
        ++first;
    if (first == length)
        return value;
    // Runs between entities are appended from the source's own characters
    // (the collector does not move them); concatenation keeps spare room,
    // so the whole escape is linear.
    const int32_t width = value->width();
    const auto* chars = static_cast<const uint8_t*>(value->chars());
    String* out = value->substring(0, first);
    int32_t runStart = first;
    for (int32_t i = first; i < length; ++i) {
        const char* entity = entityOf(value->charCodeAt(i));
        if (!entity)
            continue;
        if (i > runStart)
            out = String::concatChars(
                out, nullptr, chars + size_t(runStart) * (width ? 2 : 1), i - runStart, width);
        out = String::concatChars(out, nullptr, entity, int32_t(std::strlen(entity)), 0);
        runStart = i + 1;
    }
    if (length > runStart)
        out = String::concatChars(
            out, nullptr, chars + size_t(runStart) * (width ? 2 : 1), length - runStart, width);
    return out;
}

String* XMLNodeClass::escapeXML(String* value)
{
    return escapeXMLEntities(core(), value);
}

} // namespace tvmplus
