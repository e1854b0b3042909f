// text/classic/FormatStackEntry.h
//
// FormatStackEntry: one level of the HTML import's format stack: the
// formats in force before a tag opened, restored when it closes.
#pragma once

#include <cstdint>
#include <string>

#include "text/classic/ECharFormat.h"
#include "text/classic/EParaFormat.h"

struct FormatStackEntry {
    FormatStackEntry* previous = nullptr; // the next-lower entry
    bool hasTagName = false;
    std::string tagName {};
    ECharFormat charFormat {};
    EParaFormat paraFormat {};
    int32_t state = 0; // 0 when pushed; the import gives the other values

    const char* tag() const { return hasTagName ? tagName.c_str() : nullptr; }

    // A new top entry with copies of both formats and of tag (null stays
    // null).
    static void push(FormatStackEntry** stack, const char* tag, const ECharFormat& charFormat,
        const EParaFormat& paraFormat);
};
